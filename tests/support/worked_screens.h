#pragma once

// The final screen and result lines after Ana, with X, took the top row
// while O held cells 3 and 4; the score is 1 - 0.
inline constexpr const char* ana_wins_top_row = "\n"
                                                "        |       |\n"
                                                "    X   |   X   |   X       1 - 0       \n"
                                                " _______|_______|_______\n"
                                                "        |       |\n"
                                                "    O   |   O   |    \n"
                                                " _______|_______|_______\n"
                                                "        |       |\n"
                                                "        |       |    \n"
                                                "        |       |\n"
                                                "\n"
                                                " Ana, cestitamo \x02\n"
                                                "\n"
                                                " Igrati dalje: 1. Da\n"
                                                "               2. Ne\n";

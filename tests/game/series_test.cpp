/*
 * Plays whole runs of the title menu from scripted keys and reads the results off the captured
 * screens. The fixture loads a script, calls run_title_menu and keeps the names it reads; helpers
 * then pick out prompts, final screens and the top row. In a typical script the first digit
 * answers the menu, a line gives the names, and later digits are moves or answers to the
 * play-again question. The last test plays random games and compares the final board with a model.
 */
#include "console/program.h"
#include "console/screens.h"
#include "game/title_menu.h"
#include "rules/board.h"
#include "support/captured_output.h"
#include "support/named_cases.h"
#include "support/screen_text.h"
#include "support/scripted_console.h"
#include "support/worked_screens.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

using named_cases::PrintTo;

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

class series : public captured_output {
protected:
  int play(const std::string& script) {
    set_script(script);
    return run_title_menu(names);
  }

  std::vector<std::string> shown() const { return screens(); }

  // The name in each turn prompt, in order.
  std::vector<std::string> prompted() const {
    std::vector<std::string> names_asked;
    for (const std::string& screen : shown()) {
      const std::size_t end = screen.rfind(" na potezu!\n");
      if (end != std::string::npos) {
        // The newline before the prompt is followed by one space, hence + 2. In "\n Marko
        // na potezu!\n" the field is "Marko" and its padding, and the cut at the first space
        // leaves "Marko".
        const std::size_t start = screen.rfind('\n', end) + 2;
        const std::string field = screen.substr(start, end - start);
        names_asked.push_back(field.substr(0, field.find(' ')));
      }
    }
    return names_asked;
  }

  player_names names;
};

constexpr const char* first_title_line = "\n         ___";
constexpr const char* menu_end = "1. Protiv C++\n2. Protiv igraca\n3. Zatvori\n";

bool is_title(const std::string& screen) {
  return screen.starts_with(first_title_line) && screen.ends_with(menu_end);
}

// The screens that end a game: the final board, the result and the
// play-again question.
std::vector<std::string> final_screens(const std::vector<std::string>& screens) {
  std::vector<std::string> finals;
  for (const std::string& screen : screens) {
    if (screen.find("Igrati dalje") != std::string::npos) {
      finals.push_back(screen);
    }
  }
  return finals;
}

// The top row of the board as the play and final screens draw it.
std::string top_row(const std::string& screen) {
  // The search starts at 1 to pass over a newline that opens the screen. The row includes what
  // stands to the right of the cells: the score and, on play screens, the first keys of the guide.
  const std::size_t start = screen.find('\n', 1) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// The opening title and one redraw each for 7, the escape sequence and a make four screens. The
// sequence must count as one key: its 1 read alone would choose the first menu entry.
TEST_F(series, three_closes_and_other_keys_redraw_the_title) {
  EXPECT_EQ(play("7\x1b[11~a3"), exit_closed);
  ASSERT_EQ(shown().size(), 4u);
  for (const std::string& screen : shown()) {
    EXPECT_TRUE(is_title(screen));
  }
}

TEST_F(series, end_of_keys_ends_the_run_at_once) {
  EXPECT_EQ(play(""), exit_input_ended);
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_EQ(play("2ana marko\n5"), exit_input_ended);
  EXPECT_THAT(output(), EndsWith(" Marko        na potezu!\n"));
}

struct names_case {
  const char* name;
  const char* script;
  std::vector<std::string> prompted;
};

class names_read : public series, public testing::WithParamInterface<names_case> {};

TEST_P(names_read, capitalised_and_never_taken_for_keys) {
  play(GetParam().script);
  ASSERT_GE(shown().size(), 3u);
  EXPECT_EQ(shown()[1], "\n1. Igrac: 2. Igrac: ");
  EXPECT_EQ(names.first, "Ana");
  EXPECT_EQ(names.second, "Marko");
  EXPECT_EQ(prompted(), GetParam().prompted);
}

INSTANTIATE_TEST_SUITE_P(lines, names_read,
                         testing::Values(names_case{"two_on_one_line", "2ana marko\n", {"Ana"}},
                                         // Empty lines read nothing; a word left on the line waits
                                         // for the next name read, not for keys.
                                         names_case{"empty_lines_and_a_word_left",
                                                    "2\n  \nana\n\nmarko extra\n5",
                                                    {"Ana", "Marko"}}),
                         named_cases::by_name);

// Ana's 5 is followed by four prompts for Marko: the first and one after each of the three refused
// keys. The script is split after \x1b so that the 1 is not taken into the hex escape.
TEST_F(series, refused_keys_redraw_and_ask_the_same_player) {
  // Marko's 5 is taken, F5 and Alt+1 name no cell, then he takes 1.
  play("2ana marko\n5"
       "5\x1b[15~\x1b"
       "1"
       "1");
  EXPECT_THAT(prompted(), ElementsAre("Ana", "Marko", "Marko", "Marko", "Marko", "Ana"));
  EXPECT_EQ(top_row(shown().back()), "    O   |       |           0 - 0       1   |   2   |   3");
}

// The keys 14253 give X cells 1, 2 and 3 and O cells 4 and 5. Nine screens are the title, the
// names, five play screens, the final one and the title again; the x at the play-again question
// draws nothing.
TEST_F(series, win_shows_the_final_screen_and_asks_to_play_on) {
  play("2ana maja\n14253"
       "x2"
       "3");
  const std::vector<std::string> all = shown();
  ASSERT_EQ(all.size(), 9u);
  EXPECT_THAT(final_screens(all), ElementsAre(ana_wins_top_row));
  EXPECT_TRUE(is_title(all.back()));
}

TEST_F(series, the_next_game_opens_with_the_other_player_and_the_score_carried) {
  // Ana wins the first game; Marko opens the second and wins it with O.
  play("2ana marko\n14253"
       "1"
       "14253"
       "2"
       "3");
  const std::vector<std::string> all = shown();
  ASSERT_EQ(all.size(), 15u);
  EXPECT_THAT(prompted(),
              ElementsAre("Ana", "Marko", "Ana", "Marko", "Ana", "Marko", "Ana", "Marko", "Ana", "Marko"));
  const std::vector<std::string> finals = final_screens(all);
  ASSERT_EQ(finals.size(), 2u);
  const auto first_final = std::ranges::find(all, finals[0]);
  // The search cannot miss, since finals was copied out of all; only a final screen with nothing
  // after it has to be ruled out.
  ASSERT_NE(first_final, all.end() - 1);
  const std::string& second_game_opening = *(first_final + 1);
  EXPECT_EQ(top_row(second_game_opening), "        |       |           1 - 0       1   |   2   |   3");
  EXPECT_THAT(finals[1], HasSubstr("    O   |   O   |   O       1 - 1       \n"));
  EXPECT_THAT(finals[1],
              EndsWith("\n Marko, cestitamo \x02\n\n Igrati dalje: 1. Da\n               2. Ne\n"));
}

struct ending_case {
  const char* name;
  const char* keys;
  const char* score;
  const char* result;
};

class game_endings : public series, public testing::WithParamInterface<ending_case> {};

// The closing 2 declines another game, so the run ends on the title and the final screen is the
// one before it.
TEST_P(game_endings, are_scored_once) {
  play(std::string("2ana maja\n") + GetParam().keys + "2");
  const std::vector<std::string> all = shown();
  ASSERT_GE(all.size(), 2u);
  const std::string final_screen = all[all.size() - 2];
  EXPECT_TRUE(is_title(all.back()));
  EXPECT_THAT(top_row(final_screen), EndsWith(std::string(GetParam().score) + "       "));
  EXPECT_THAT(final_screen, HasSubstr(std::string("\n\n") + GetParam().result + "\n\n Igrati dalje"));
}

// In 129748635 X holds 1, 9, 4 and 6 when its last mark, 5, fills both 4-5-6 and 1-5-9; the score
// must still be 1 - 0. In 123546897 the ninth mark, 7, completes 1-4-7 on a full board, which must
// count as a win and not a draw.
INSTANTIATE_TEST_SUITE_P(
    games, game_endings,
    testing::Values(ending_case{"two_lines_at_once", "129748635", "1 - 0", " Ana, cestitamo \x02"},
                    ending_case{"ninth_mark_wins", "123546897", "1 - 0", " Ana, cestitamo \x02"},
                    ending_case{"full_board_draws", "123587469", "0 - 0", " Nerijeseno!"},
                    ending_case{"o_wins", "142576", "0 - 1", " Maja, cestitamo \x02"}),
    named_cases::by_name);

struct new_series_case {
  const char* name;
  const char* script;
  const char* name_prompt;
};

class new_series : public series, public testing::WithParamInterface<new_series_case> {};

// The script ends right after the new names, so the last three screens are the title, the name
// prompt and the opening board.
TEST_P(new_series, starts_at_nil_nil_with_the_names_read_anew) {
  play(GetParam().script);
  const std::vector<std::string> all = shown();
  ASSERT_GE(all.size(), 3u);
  EXPECT_TRUE(is_title(all[all.size() - 3]));
  EXPECT_EQ(all[all.size() - 2], GetParam().name_prompt);
  EXPECT_EQ(top_row(all.back()), "        |       |           0 - 0       1   |   2   |   3");
  EXPECT_THAT(all.back(), EndsWith("\n Ivo          na potezu!\n"));
  EXPECT_EQ(names.first, "Ivo");
}

// The two-player case plays three games, the first won by Ana. With the score and the game count
// carried over, the next board would show 1 - 0 and the second player would open; Ivo's prompt at
// 0 - 0 shows that both start afresh.
INSTANTIATE_TEST_SUITE_P(after_a_series, new_series,
                         testing::Values(new_series_case{"of_two_players",
                                                         "2ana maja\n14253"
                                                         "1"
                                                         "123587469"
                                                         "1"
                                                         "123587469"
                                                         "2"
                                                         "2ivo ena\n",
                                                         "\n1. Igrac: 2. Igrac: "},
                                         new_series_case{"against_the_computer",
                                                         "1ana\n1879"
                                                         "2"
                                                         "1ivo\n",
                                                         "\n Ime igraca: "}),
                         named_cases::by_name);

struct capital_case {
  const char* name;
  std::string typed;
  std::string shown;
};

class capitalise : public testing::TestWithParam<capital_case> {};

TEST_P(capitalise, moves_only_a_first_byte_above_z) {
  std::string name = GetParam().typed;
  capitalise_first(name);
  EXPECT_EQ(name, GetParam().shown);
}

// The change is a subtraction of 32 from the byte: a (97) becomes A (65), and likewise _ (95)
// becomes ? (63) and { (123) becomes [ (91). The high bytes tried here stay as they are, so the
// two-byte letter is not broken.
INSTANTIATE_TEST_SUITE_P(
    names, capitalise,
    testing::Values(capital_case{"small_letter", "ana", "Ana"},
                    capital_case{"capital_letter", "Marko", "Marko"}, capital_case{"digit", "9ana", "9ana"},
                    capital_case{"underscore", "_ana", "?ana"}, capital_case{"left_brace", "{x", "[x"},
                    capital_case{"delete", "\x7f", "_"}, capital_case{"left_bracket", "[", ";"},
                    capital_case{"two_byte_letter",
                                 "\xc5\xa1"
                                 "ana",
                                 "\xc5\xa1"
                                 "ana"},
                    capital_case{"high_byte", "\xff", "\xff"}, capital_case{"empty", "", ""}),
    named_cases::by_name);

// The play screens without their prompt end in the key guide's last spacer.
bool has_prompt(const std::string& screen) { return screen.ends_with(" na potezu!\n"); }

TEST_F(series, computer_answers_in_the_same_pass_without_a_prompt) {
  play("1ana\n5");
  const std::vector<std::string> all = shown();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[1], "\n Ime igraca: ");
  EXPECT_EQ(top_row(all[2]), "        |       |           0 - 0       1   |   2   |   3");
  EXPECT_TRUE(has_prompt(all[2]));
  // The person's X alone is drawn and at once replaced by the answer.
  EXPECT_FALSE(has_prompt(all[3]));
  // The fourth screen has X in the centre and an empty bottom row; the fifth adds the answer in
  // cell 9.
  EXPECT_THAT(all[3], HasSubstr("\n        |   X   |                       4"));
  EXPECT_THAT(all[3], HasSubstr("\n        |       |                       7"));
  EXPECT_THAT(all[4], HasSubstr("\n        |   X   |                       4"));
  EXPECT_THAT(all[4], HasSubstr("\n        |       |   O                   7"));
  EXPECT_THAT(all[4], EndsWith("\n Ana          na potezu!\n"));
}

// The person opens both games as X. In the second, X takes 1, 3 and 4 and the computer wins with
// its third mark on 2-5-8. Seven prompts for Ana are four moves in the first game and three in the
// second; the computer's turns add none.
TEST_F(series, person_and_computer_wins_are_scored_across_the_series) {
  play("1ana\n1879"
       "1"
       "134"
       "2"
       "2ivo ena\n");
  const std::vector<std::string> all = shown();
  const std::vector<std::string> finals = final_screens(all);
  ASSERT_EQ(finals.size(), 2u);
  EXPECT_EQ(top_row(finals[0]), "    X   |       |   O       1 - 0       ");
  EXPECT_THAT(finals[0], HasSubstr("\n\n Ana, cestitamo \x02\n\n"));
  EXPECT_EQ(top_row(finals[1]), "    X   |   O   |   X       1 - 1       ");
  EXPECT_THAT(finals[1], HasSubstr("\n\n C++, cestitamo \x02\n\n"));
  EXPECT_THAT(prompted(), ElementsAre("Ana", "Ana", "Ana", "Ana", "Ana", "Ana", "Ana", "Ivo"));
  EXPECT_TRUE(is_title(all[all.size() - 3]));
  EXPECT_EQ(all[all.size() - 2], "\n1. Igrac: 2. Igrac: ");
}

TEST_F(series, a_draw_against_the_computer_ends_with_the_fifth_mark) {
  // The computer's fourth answer is random; either way the fifth X fills the board.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::srand(seed);
    // Once X holds 5, 1, 6 and 7, only cells 2 and 8 are free. If the computer takes 2, the key 2
    // is refused and 8 fills the board; if it takes 8, the key 2 ends the game and 8 is ignored at
    // the play-again question. The last 2 and 3 decline and close.
    const int status = play("1ana\n516728"
                            "2"
                            "3");
    EXPECT_EQ(status, exit_closed);
    const std::vector<std::string> all = shown();
    ASSERT_GE(all.size(), 2u);
    const std::string& final_screen = all[all.size() - 2];
    EXPECT_THAT(final_screen, HasSubstr("\n\n Nerijeseno!\n\n"));
    EXPECT_EQ(count_of(final_screen, 'X'), 5);
  }
}

TEST_F(series, only_digit_keystrokes_mark_cells_whatever_comes_between) {
  // None of these may mark a cell, although several carry a digit from 1 to 9 inside an escape
  // sequence.
  const std::vector<std::string> noise{"\x1b[15~",
                                       "\x1b[11~",
                                       "\x1b[A",
                                       "\x1bOQ",
                                       "\x1b"
                                       "5",
                                       "\xc5\xa1",
                                       "\xe2\x82\xac",
                                       "\xf0\x9f\x98\x80",
                                       "0",
                                       "a",
                                       " ",
                                       "\n",
                                       "\x7f",
                                       "\xff"};
  std::mt19937 random(20261218);
  for (int round = 0; round < 200; ++round) {
    std::string script = "2ana maja\n";
    position game;
    // The model stops at a finished game, so the script never answers the play-again question and
    // the run must end for want of keys.
    while (game.turn < cell_count && winner_of(game.board) == outcome::no_winner) {
      if (random() % 2 == 0) {
        script += noise[random() % noise.size()];
      } else {
        const int key = '1' + static_cast<int>(random() % 9);
        script += static_cast<char>(key);
        // A key for a taken cell leaves the turn as it was, so the same mark tries again.
        place_from_key(game, key, game.turn % 2 == 0 ? x_mark : o_mark);
      }
    }
    // Drops the output of the round before, so the last screen belongs to this script.
    forget_output();
    set_script(script);
    player_names round_names;
    EXPECT_EQ(run_title_menu(round_names), exit_input_ended);
    const std::vector<std::string> all = shown();
    ASSERT_FALSE(all.empty());
    const std::optional<board_view> last = read_board(all.back());
    ASSERT_TRUE(last) << "round " << round;
    ASSERT_EQ(last->board, game.board) << "round " << round;
  }
}

} // namespace

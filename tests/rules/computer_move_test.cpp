#include "rules/board.h"
#include "rules/computer_move.h"
#include "support/named_cases.h"
#include "support/screen_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

using named_cases::PrintTo;

// Plays the person's keys against the fixed rules; the computer's answers
// come back as the keys that name its cells, and a random choice as '?'.
struct played_game {
  std::string answers;
  outcome result = outcome::no_winner;
};

played_game play_against_rules(const std::string& keys) {
  played_game played;
  position game;
  for (char key : keys) {
    place_from_key(game, key, x_mark);
    if ((played.result = winner_of(game.board)) != outcome::no_winner || game.turn == cell_count) {
      break;
    }
    const std::optional<int> cell = planned_cell(game.board);
    if (!cell) {
      played.answers += '?';
      break;
    }
    played.answers += static_cast<char>('1' + *cell);
    cell_at(game.board, *cell) = o_mark;
    ++game.turn;
    if ((played.result = winner_of(game.board)) != outcome::no_winner) {
      break;
    }
  }
  return played;
}

struct answer_case {
  const char* keys;
  const char* answers;
  outcome result;
};

std::string name_of(const answer_case& answer) { return std::string("keys_") + answer.keys; }

class worked_answers : public testing::TestWithParam<answer_case> {};

TEST_P(worked_answers, follow_the_rules_in_order) {
  const played_game game = play_against_rules(GetParam().keys);
  EXPECT_EQ(game.answers, GetParam().answers) << "keys " << GetParam().keys;
  EXPECT_EQ(game.result, GetParam().result) << "keys " << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    games, worked_answers,
    testing::Values(
        // The centre taken: answer in the corner opposite the first key's cell.
        answer_case{"5", "9", outcome::no_winner}, answer_case{"1", "5", outcome::no_winner},
        answer_case{"2", "5", outcome::no_winner}, answer_case{"3", "5", outcome::no_winner},
        answer_case{"4", "5", outcome::no_winner}, answer_case{"6", "5", outcome::no_winner},
        answer_case{"7", "5", outcome::no_winner}, answer_case{"8", "5", outcome::no_winner},
        answer_case{"9", "5", outcome::no_winner},
        // Opposite corners: the top edge.
        answer_case{"19", "52", outcome::no_winner},
        // A corner after an edge, then a block that leaves two open lines.
        answer_case{"1879", "534", outcome::x_won},
        // Answers to the centre run out, and the fourth answer is random.
        answer_case{"5167", "934?", outcome::no_winner},
        // Winning comes before blocking the left column.
        answer_case{"134", "528", outcome::o_won},
        // The left column's pairing (target cell 3) comes before the
        // top-right diagonal's (target cell 2).
        answer_case{"2896", "5174", outcome::o_won}),
    named_cases::by_name);

TEST(computer_move, takes_a_random_empty_cell_when_no_rule_applies) {
  // After 5 1 6 7 only cells 1 and 7 are free and no rule names either.
  const std::string open = "X OOXXX O";
  ASSERT_EQ(planned_cell(open), std::nullopt);
  std::set<std::string> seen;
  for (unsigned seed = 1; seed <= 50; ++seed) {
    std::srand(seed);
    position after{.board = open, .turn = 7};
    computer_move(after);
    EXPECT_EQ(after.turn, 8);
    EXPECT_EQ(count_of(after.board, o_mark), count_of(open, o_mark) + 1);
    EXPECT_EQ(count_of(after.board, x_mark), count_of(open, x_mark));
    seen.insert(after.board);
  }
  EXPECT_THAT(seen, testing::UnorderedElementsAre("XOOOXXX O", "X OOXXXOO"));
}

// Every game from the empty board: each legal key of the person against
// every cell the random rule could hit.
struct tree_totals {
  std::set<std::string> person_wins;
  int games = 0;
  int draws = 0;
  int computer_wins = 0;
  std::vector<std::string> faults;
};

void explore(const position& game, const std::string& keys, tree_totals& totals) {
  for (int cell = 0; cell < cell_count; ++cell) {
    if (cell_at(game.board, cell) != empty_mark) {
      continue;
    }
    position after_person = game;
    const std::string person_keys = keys + static_cast<char>('1' + cell);
    place_from_key(after_person, person_keys.back(), x_mark);
    if (winner_of(after_person.board) == outcome::x_won) {
      ++totals.games;
      totals.person_wins.insert(person_keys);
      continue;
    }
    if (after_person.turn == cell_count) {
      ++totals.games;
      ++totals.draws;
      if (person_keys.size() != 5) {
        totals.faults.push_back(person_keys + ": a draw not ended by the fifth key");
      }
      continue;
    }
    const std::optional<int> planned = planned_cell(after_person.board);
    std::vector<int> answers;
    if (planned) {
      answers.push_back(*planned);
    } else {
      for (int free = 0; free < cell_count; ++free) {
        if (cell_at(after_person.board, free) == empty_mark) {
          answers.push_back(free);
        }
      }
    }
    for (int answer : answers) {
      if (cell_at(after_person.board, answer) != empty_mark) {
        totals.faults.push_back(person_keys + ": the computer wrote on an occupied cell");
        continue;
      }
      position after_computer = after_person;
      cell_at(after_computer.board, answer) = o_mark;
      ++after_computer.turn;
      if (winner_of(after_computer.board) == outcome::o_won) {
        ++totals.games;
        ++totals.computer_wins;
        continue;
      }
      explore(after_computer, person_keys, totals);
    }
  }
}

TEST(game_tree, only_eight_key_sequences_beat_the_computer) {
  tree_totals totals;
  explore(position{}, "", totals);
  EXPECT_THAT(totals.faults, testing::IsEmpty());
  EXPECT_THAT(totals.person_wins,
              testing::UnorderedElementsAre("1879", "3897", "6798", "6897", "7698", "8179", "8397", "8697"));
  EXPECT_GT(totals.draws, 0);
  EXPECT_GT(totals.computer_wins, 0);
  RecordProperty("games", totals.games);
}

} // namespace

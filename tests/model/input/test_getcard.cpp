// The card reader on small card decks: comments skipped, every line echoed, the look-ahead
// buffer, end of file; and the card-field conventions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blkchr.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using testsupport::crlf_text;
using testsupport::outcome_of;
using testsupport::read_file;
using testsupport::write_file;

constexpr int DECK = 21;

class GetcardTest : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"getcard"};
    void SetUp() override { dir.enter(); }
    void TearDown() override { io::close_all(); }

    void open_deck(const std::string& text) {
        write_file("deck.txt", text);
        io::open(DECK, "deck.txt", io::Status::Old, io::Form::Text);
        io::open(ECHO_CHANNEL, "MESSTORVEQ.DAT", io::Status::Unknown, io::Form::Text);
    }
    std::string echo() {
        io::close(ECHO_CHANNEL);
        return read_file("MESSTORVEQ.DAT");
    }
};

// A line as the echo file holds it: blank-padded to 80 columns.
std::string echoed(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

TEST_F(GetcardTest, SkipsCommentsAndEchoesEveryLine) {
    const std::vector<std::string> deck = {
        "com IOP        1",  // commented-out card
        "",                  // blank line
        "COMMENT",
        "Comment text",
        "C1             3       1",
        "        data on a blank id",  // blank id: a comment
        "cOM     not a comment",       // other mixtures of case are cards
        "DF",                          // shorter than 9 columns: blank data
        "coMMENT is a card too",
    };
    open_deck(crlf_text(deck));

    struct Want {
        const char* id;
        std::string data;
    };
    const Want want[] = {
        {"C1      ", echoed("C1             3       1").substr(8)},
        {"cOM     ", echoed("cOM     not a comment").substr(8)},
        {"DF      ", std::string(72, ' ')},
        {"coMMENT ", echoed("coMMENT is a card too").substr(8)},
    };
    for (const Want& w : want) {
        GETCARD(DECK, BLKCHR.CARDID, BLKCHR.CARDBUF);
        EXPECT_EQ(BLKCHR.CARDID, w.id);
        EXPECT_EQ(BLKCHR.CARDBUF, w.data);
        ASSERT_EQ(BLKCHR.CARDBUF.size(), 72u);
    }
    std::vector<std::string> expected;
    for (const auto& l : deck) expected.push_back(echoed(l));
    EXPECT_EQ(echo(), crlf_text(expected));
}

TEST_F(GetcardTest, BufferHoldsTheCardANextReaderStartsFrom) {
    open_deck("BN             1\r\ncom\r\nBC             2\r\nENDSTEP\r\n");
    // A reader of BN cards reads one card past its own and leaves it for the next reader.
    GETCARD(DECK, BLKCHR.CARDID, BLKCHR.CARDBUF);
    int bn = 0;
    while (card_is("BN")) {
        ++bn;
        GETCARD(DECK, BLKCHR.CARDID, BLKCHR.CARDBUF);
    }
    EXPECT_EQ(bn, 1);
    EXPECT_EQ(BLKCHR.CARDID, "BC      ");
    EXPECT_TRUE(card_is("BC"));
    GETCARD(DECK, BLKCHR.CARDID, BLKCHR.CARDBUF);
    EXPECT_EQ(BLKCHR.CARDID, "ENDSTEP ");
}

TEST_F(GetcardTest, ReadingPastTheLastLineEndsWithEndOfFile) {
    open_deck("C1\r\ncom trailing comment\r\n");
    GETCARD(DECK, BLKCHR.CARDID, BLKCHR.CARDBUF);
    EXPECT_EQ(outcome_of([] { GETCARD(DECK, BLKCHR.CARDID, BLKCHR.CARDBUF); }).status, 24) << "end of file";
    EXPECT_EQ(echo(), crlf_text({echoed("C1"), echoed("com trailing comment")}));
}

TEST(CardFields, KeywordMatchOnTheFirstCharacters) {
    struct Case {
        const char* id;
        const char* key;
        bool match;
    };
    const Case cases[] = {
        {"C1      ", "C1", true},
        {"C1A     ", "C1", true},
        {"C2      ", "C1", false},
        {"SVWQONLY", "SVWQONLY", true},
        {"SVWQONL ", "SVWQONLY", false},
        {"SVWQBEDX", "SVWQBED", true},
        {"BN      ", "BN ", true},
        {"BNQ     ", "BN ", false},
        {"ENDGEO  ", "ENDGEO  ", true},
        {"ENDGEOX ", "ENDGEO  ", false},
        {"C", "C1", false},
    };
    for (const Case& c : cases) {
        BLKCHR.CARDID = c.id;
        EXPECT_EQ(card_is(c.key), c.match) << c.id << " / " << c.key;
    }
    BLKCHR.CARDID = std::string(8, ' ');
}

TEST(CardFields, ContinuationValuesFromFieldsTwoToNine) {
    // The first data field (card columns 9-16) of a continuation card is skipped.
    BLKCHR.CARDBUF = "ignored     0.00       1     2.5    -1.5";
    BLKCHR.CARDBUF.resize(72, ' ');
    float v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    read_continuation(v, 8);
    const float whole[8] = {0.0f, 1.0f, 2.5f, -1.5f, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], whole[i]) << i;
    read_continuation(v, 3, true);  // F8.2: a value without a point is hundredths
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], 0.01f);
    EXPECT_EQ(v[2], 2.5f);

    float more[9];
    EXPECT_EQ(outcome_of([&] { read_continuation(more, 9); }).status, 24)
        << "nine values do not fit a continuation card";
}

}  // namespace

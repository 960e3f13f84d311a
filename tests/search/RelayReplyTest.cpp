/*
 * Checks the text exchanged with a relay: a reply is split into its slot number and an answer, and
 * a request joins a slot and a code.
 */
#include "search/RelayReply.h"
#include "support/AnswerText.h"

#include <gtest/gtest.h>

namespace {

struct ReplyCase {
    const char* reply;
    int slot; // -1: ignored
    const char* answer;
};

TEST(RelayReply, FieldsSlotsAndShortReplies) {
    // Slot 31 is accepted and 32 ignored; leading zeros do not matter, so "007" is slot 7.
    const ReplyCase cases[] = {
        {"5;123;ARROZ;990;OFERTA;", 5, "123;ARROZ;990;OFERTA;"},
        {"5;123;;;;", 5, ""},
        {"5;123;ARROZ;990;OFERTA", 5, "123;ARROZ;990;;"}, // the note without its ";" is lost
        {"5;123;ARROZ;990;", 5, "123;ARROZ;990;;"},
        {"5;123;ARROZ", 5, ""},                  // every field without its ";" is empty
        {"0;1;A;1;B;0;2;C;2;D;", 0, "1;A;1;B;"}, // two replies in one read: the first
        {"31;9;X;;;", 31, "9;X;;;"},
        {"007;9;X;;;", 7, "9;X;;;"},
        {"32;123;A;1;B;", -1, ""},
        {"x;123;A;1;B;", -1, ""},
        {";123;A;1;B;", -1, ""},
        {"-1;123;A;1;B;", -1, ""},
        {"99999999999999999999;1;A;1;B;", -1, ""},
        {"5", -1, ""},
        {"", -1, ""},
    };
    for (const ReplyCase& c : cases) {
        const auto parsed = search::ParseRelayReply(c.reply);
        if (c.slot < 0) {
            EXPECT_FALSE(parsed.has_value()) << c.reply;
            continue;
        }
        // ASSERT ends the test here, before an empty optional could be dereferenced below.
        ASSERT_TRUE(parsed.has_value()) << c.reply;
        EXPECT_EQ(parsed->slot, c.slot) << c.reply;
        EXPECT_EQ(parsed->answer, c.answer) << c.reply;
        // A reply with a valid slot but empty fields, such as "5;123;;;;", is still parsed: it
        // means not found, unlike an ignored reply.
        EXPECT_EQ(parsed->answer.outcome,
                  *c.answer ? search::Outcome::Found : search::Outcome::NotFound)
            << c.reply;
    }
}

TEST(RelayReply, RequestIsSlotAndCode) {
    EXPECT_EQ(search::RelayRequest(7, "123"), "7;123");
    // An empty code still keeps the separator after the slot.
    EXPECT_EQ(search::RelayRequest(0, ""), "0;");
}

} // namespace

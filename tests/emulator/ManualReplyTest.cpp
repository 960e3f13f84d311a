/*
 * Checks the reply an operator types by hand: how its four fields are joined, and when it may be
 * sent.
 */
#include "ManualReply.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ManualReply, EachFieldClosedBySeparator) {
    struct Case {
        const char* codigo;
        const char* desc;
        const char* preco;
        const char* obs;
        std::string reply;
    };
    // The first field is the request as received, with its own separator inside. An empty field
    // still gets its semicolon, so "7;123" with three empty fields ends in four.
    const Case cases[] = {
        {"7;123", "PASTILHA TIC TAC MENTA", "165", "Pague 2 Leve 3",
         "7;123;PASTILHA TIC TAC MENTA;165;Pague 2 Leve 3;"},
        {"", "PASTILHA TIC TAC MENTA", "165", "Pague 2 Leve 3",
         ";PASTILHA TIC TAC MENTA;165;Pague 2 Leve 3;"},
        {"7;123", "", "", "", "7;123;;;;"},
        {"31;7891000100103", "FEIJ\xC3O", "899", "", "31;7891000100103;FEIJ\xC3O;899;;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brevindo::BuildManualReply(c.codigo, c.desc, c.preco, c.obs), c.reply)
            << c.codigo << " / " << c.desc;
    }
}

// An empty string stands for no request held, so both conditions are needed.
TEST(ManualReply, SentOnlyWhenConnectedAndARequestIsHeld) {
    EXPECT_TRUE(brevindo::ShouldSendManualReply(true, "7;123"));
    EXPECT_FALSE(brevindo::ShouldSendManualReply(true, ""));
    EXPECT_FALSE(brevindo::ShouldSendManualReply(false, "7;123"));
    EXPECT_FALSE(brevindo::ShouldSendManualReply(false, ""));
}

} // namespace

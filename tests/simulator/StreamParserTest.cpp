/*
 * Feeds a StreamParser terminal bytes in pieces and compares the events it returns with
 * hand-written lists. One sample stream is cut at each position and then into pieces of fixed
 * sizes, because the result must not depend on where a read ends. A table of damaged input fixes
 * which bytes the failure events carry. feed() takes the bytes in order and finish() releases what
 * an incomplete command still holds; Merged evens out text that came in several events before the
 * lists are compared.
 */
#include "StreamParser.h"
#include "BitmapDecoder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Found by argument lookup in the namespace of StreamEvent.
static void PrintTo(const StreamEvent& e, std::ostream* os) {
    *os << "{kind " << static_cast<int>(e.kind) << ", " << e.bytes.size() << " bytes \""
        << e.bytes.left(40).toPercentEncoding().toStdString() << "\", " << e.dots.darkCount()
        << " dark}";
}

namespace {

using Kind = StreamEvent::Kind;

StreamEvent Ev(Kind kind, const QByteArray& bytes = {}) {
    StreamEvent event;
    event.kind = kind;
    event.bytes = bytes;
    return event;
}

// A picture is expected with its decoded dots and with empty bytes, unlike the other kinds, which
// carry the bytes they came from.
StreamEvent Picture(const DisplayDots& dots) {
    StreamEvent event = Ev(Kind::Bitmap);
    event.dots = dots;
    return event;
}

// Text may come in several events; adjacent ones are one text.
std::vector<StreamEvent> Merged(const std::vector<StreamEvent>& events) {
    std::vector<StreamEvent> merged;
    for (const StreamEvent& e : events) {
        // Only text is joined: "AGU" and "ARDE" become "AGUARDE". Two neighbouring Unknown events
        // stay two, so a sequence wrongly split at a cut still fails the comparison.
        if (e.kind == Kind::Text && !merged.empty() && merged.back().kind == Kind::Text) {
            merged.back().bytes += e.bytes;
        } else {
            merged.push_back(e);
        }
    }
    return merged;
}

void Append(std::vector<StreamEvent>& to, const std::vector<StreamEvent>& events) {
    to.insert(to.end(), events.begin(), events.end());
}

// Data bytes 0, 1, ... 255, 0, ...: every byte value, ESC and "[" included, inside a picture.
QByteArray EveryByteData() {
    QByteArray data(bitmap::DataSize, '\0');
    for (int i = 0; i < data.size(); ++i) {
        // The mask wraps the count, so byte 256 is 0 again. Byte 27 is ESC and byte 91 is "[",
        // which the parser must keep as picture data.
        data[i] = static_cast<char>(i & 0xFF);
    }
    return data;
}

QByteArray Command(const QByteArray& data) {
    return bitmap::Header().toByteArray() + data + bitmap::Trailer().toByteArray();
}

// A connection's bytes: greeting, a picture, the offline notice, a sequence that is not
// ours, a failure text.
const QByteArray Greeting = "\x1b[H\x1b[J\x1b[1m\r\n\r\n     AGUARDE...";
const QByteArray Offline = "\x1b[H\x1b[J\r\nPesquisa externa\r\nOff line";

struct Stream {
    QByteArray bytes = Greeting + Command(EveryByteData()) + Offline + "\x1b[?25h" +
                       "Falha na pesquisa!" + "\xe7\xe3";
    std::vector<StreamEvent> expected = {
        Ev(Kind::ClearScreen, "\x1b[H\x1b[J"),
        Ev(Kind::Bold, "\x1b[1m"),
        Ev(Kind::Text, "\r\n\r\n     AGUARDE..."),
        Picture(*bitmap::DecodeData(EveryByteData())),
        Ev(Kind::ClearScreen, "\x1b[H\x1b[J"),
        Ev(Kind::Text, "\r\nPesquisa externa\r\nOff line"),
        Ev(Kind::Unknown, "\x1b[?25h"),
        Ev(Kind::Text, "Falha na pesquisa!\xe7\xe3"),
    };
};

TEST(StreamParser, GivesTheSameEventsForEveryCutIntoTwoPieces) {
    const Stream s;
    // Cuts at 0 and at size() leave one piece empty, so feed() must accept no bytes too. Each cut
    // needs a new parser, since a parser keeps state between calls.
    for (qsizetype cut = 0; cut <= s.bytes.size(); ++cut) {
        StreamParser parser;
        std::vector<StreamEvent> events;
        Append(events, parser.feed(QByteArrayView(s.bytes).first(cut)));
        Append(events, parser.feed(QByteArrayView(s.bytes).sliced(cut)));
        Append(events, parser.finish());
        ASSERT_EQ(Merged(events), s.expected) << "cut at " << cut;
    }
}

TEST(StreamParser, GivesTheSameEventsForPiecesOfEverySize) {
    const Stream s;
    // A whole picture command has 1053 bytes, so 1052 ends one byte short of its length. The
    // stream is shorter than 4096 bytes and goes in with one call at that size.
    for (qsizetype piece : {1, 2, 3, 5, 7, 24, 25, 26, 1052, 1053, 4096}) {
        StreamParser parser;
        std::vector<StreamEvent> events;
        for (qsizetype at = 0; at < s.bytes.size(); at += piece) {
            // first() must not ask for more than is left: with pieces of 1052 the second one takes
            // the remaining 90 bytes.
            Append(events, parser.feed(QByteArrayView(s.bytes).sliced(at).first(
                               std::min(piece, s.bytes.size() - at))));
        }
        Append(events, parser.finish());
        ASSERT_EQ(Merged(events), s.expected) << "pieces of " << piece;
    }
}

TEST(StreamParser, GivesTextAtOnceAndHoldsOnlyAnUnfinishedCommand) {
    StreamParser parser;
    EXPECT_EQ(parser.feed("AGU"), std::vector{Ev(Kind::Text, "AGU")});
    // ESC [ H may be the first half of a clear screen, so it is held back and the next call
    // returns both halves as one event. Merged is not used here, because what each call returns is
    // the point.
    EXPECT_EQ(parser.feed("ARDE\x1b[H"), std::vector{Ev(Kind::Text, "ARDE")});
    EXPECT_EQ(parser.feed("\x1b[J"), std::vector{Ev(Kind::ClearScreen, "\x1b[H\x1b[J")});
    EXPECT_TRUE(parser.feed(Command(EveryByteData()).first(1052)).empty());
    EXPECT_EQ(parser.feed("i").size(), 1u);
}

struct ContractCase {
    const char* name;
    QByteArray bytes;
    std::vector<StreamEvent> expected; // from feed() and then finish()
};

// Failure messages then name the case instead of dumping the struct's memory.
void PrintTo(const ContractCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamParserContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(StreamParserContract, TruncatedAndMalformedBytes) {
    StreamParser parser;
    std::vector<StreamEvent> events = parser.feed(GetParam().bytes);
    Append(events, parser.finish());
    EXPECT_EQ(Merged(events), GetParam().expected);
    // After finish() the parser starts afresh.
    EXPECT_EQ(parser.feed("x"), std::vector{Ev(Kind::Text, "x")});
}

const QByteArray Header = bitmap::Header().toByteArray();
const QByteArray Data = EveryByteData();

// With a wrong trailer, Malformed carries the header and data, and the bytes in the trailer's
// place are parsed again, so a bold command there still counts. A byte that cannot continue a
// sequence ends it: 0xE7 becomes text, a second ESC opens a new sequence. The limit is 32 bytes:
// ESC, "[" and 30 of the 40 digits are Unknown, the other 10 are text. "\x1b" stands apart from
// "cA" because the compiler would read c and A as more hex digits. Case names become test names
// and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamParserContract,
    ::testing::Values(
        ContractCase{"PictureCutShort",
                     Header + Data.first(100),
                     {Ev(Kind::Truncated, Header + Data.first(100))}},
        ContractCase{"HeaderCutShort",
                     "ok" + Header.first(12),
                     {Ev(Kind::Text, "ok"), Ev(Kind::Truncated, Header.first(12))}},
        ContractCase{"ClearScreenCutShort", "\x1b[H\x1b", {Ev(Kind::Truncated, "\x1b[H\x1b")}},
        ContractCase{
            "WrongTrailerKeepsTheBytesAfterTheData",
            Header + Data + "\x1b[1mXY",
            {Ev(Kind::Malformed, Header + Data), Ev(Kind::Bold, "\x1b[1m"), Ev(Kind::Text, "XY")}},
        ContractCase{"HeaderStartThatGoesElsewhere",
                     "\x1b[?24vA",
                     {Ev(Kind::Unknown, "\x1b[?24v"), Ev(Kind::Text, "A")}},
        ContractCase{
            "CursorHomeAlone", "\x1b[HA", {Ev(Kind::Unknown, "\x1b[H"), Ev(Kind::Text, "A")}},
        ContractCase{
            "EscEsc", "\x1b\x1b[1m", {Ev(Kind::Unknown, "\x1b"), Ev(Kind::Bold, "\x1b[1m")}},
        ContractCase{"EscAndLetter",
                     "\x1b"
                     "cA",
                     {Ev(Kind::Unknown, "\x1b"
                                        "c"),
                      Ev(Kind::Text, "A")}},
        ContractCase{"SequenceBrokenByAByteOutsideIt",
                     "\x1b[12\xe7Z",
                     {Ev(Kind::Unknown, "\x1b[12"), Ev(Kind::Text, "\xe7Z")}},
        ContractCase{"EndlessSequenceIsCutAtItsLimit",
                     "\x1b[" + QByteArray(40, '1'),
                     {Ev(Kind::Unknown, "\x1b[" + QByteArray(30, '1')),
                      Ev(Kind::Text, QByteArray(10, '1'))}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

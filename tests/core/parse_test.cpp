/*
 * Feeds tables of cases to the number and time parsers, the size, time and hex formatters, the
 * command-line splitter and the text table reader and writer, and compares each result with a
 * fixed expectation. Parser rows pass through one shared helper that also checks the output
 * variable after a refusal. The table tests write real files into a temporary folder, read them
 * back, and collect error messages in a recording handler. Where readers share one handler, its
 * report count carries over from one to the next, so those checks depend on the order of the
 * steps.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/gfile.h"
#include "core/parse.h"
#include "core/text_table.h"
#include "tests/support/test_support.h"

namespace {

// One row of a parser table. The value matters only when ok is true; in refused rows the 0 is
// filler that is not compared.
template <class T>
struct ParseCase {
    const char* text;
    bool ok;
    T value;
};

// Every case through the parser; a refused text leaves the output untouched.
template <class T, size_t N>
void expectParses(bool (*parse)(const char*, T*), const ParseCase<T> (&cases)[N]) {
    for (const ParseCase<T>& c : cases) {
        // The null row has no text of its own, so a failure message shows "(null)" for it.
        const char* shown = c.text ? c.text : "(null)";
        // No row expects 777, so a parser that writes anything to the output before refusing, even
        // 0, is caught by the second check.
        T out = 777;
        EXPECT_EQ(parse(c.text, &out), c.ok) << shown;
        EXPECT_EQ(out, c.ok ? c.value : (T)777) << shown;
    }
}

}  // namespace

TEST(Parse, NumbersAreStrict) {
    // The largest 32-bit value is accepted and one more is refused instead of wrapping to 0.
    // Signs, blanks on either side and trailing letters are refused too, as is a null pointer.
    const ParseCase<u32> unsignedCases[] = {
        {"0", true, 0},        {"12", true, 12},      {"4294967295", true, 4294967295u},
        {"12 ", false, 0},     {"", false, 0},        {nullptr, false, 0},
        {"4294967296", false, 0}, {"-1", false, 0},   {" 5", false, 0},
        {"+5", false, 0},      {"1a", false, 0},
    };
    expectParses(parseUnsigned, unsignedCases);

    // Unlike the unsigned parser this one takes a leading plus. The range is lopsided: -2147483648
    // fits, while 2147483648 without the sign is one too many.
    const ParseCase<i32> signedCases[] = {
        {"-12", true, -12},  {"+7", true, 7},     {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0}, {"-", false, 0}, {"", false, 0},           {"3x", false, 0},
        {"--3", false, 0},   {" -3", false, 0},
    };
    expectParses(parseSigned, signedCases);
    // The same rows drive the throwing variant, so both must accept and refuse exactly the same
    // texts.
    for (const ParseCase<i32>& c : signedCases) {
        if (c.ok)
            EXPECT_EQ(parseIntOrThrow(c.text), c.value);
        else
            EXPECT_THROW(parseIntOrThrow(c.text), GException) << c.text;
    }
    // The signed table has no null row, so null is tried here on its own.
    EXPECT_THROW(parseIntOrThrow(nullptr), GException);
}

TEST(Parse, HexadecimalAndBinary) {
    // Digits may be in either case, but the optional suffix is one capital H: "1fH" gives 1 * 16 +
    // 15 = 31, while "1Fh" and "1FHH" are refused. At least one digit must come before the suffix.
    const ParseCase<u32> hexCases[] = {
        {"1FH", true, 31}, {"1F", true, 31},  {"1fH", true, 31}, {"ffffffff", true, 0xFFFFFFFFu},
        {"100000001", true, 1},  // overflow wraps
        {"H", false, 0},   {"1G", false, 0},  {"", false, 0},    {"1FHx", false, 0},
        {"1FHH", false, 0}, {"1Fh", false, 0}, {" 1", false, 0},
    };
    expectParses(parseHexH, hexCases);
    // The suffix follows the same rule as in hexadecimal, one optional capital B after at least
    // one digit: "101B" gives 4 + 0 + 1 = 5.
    const ParseCase<u32> binaryCases[] = {
        {"101B", true, 5}, {"101", true, 5}, {"0", true, 0}, {"B", false, 0},
        {"102", false, 0}, {"1b", false, 0}, {"11BB", false, 0}, {"", false, 0},
    };
    expectParses(parseBinaryB, binaryCases);
}

// Minutes are optional and either side of the point may be empty: "1:02.5" is 60000 + 2500 =
// 62500. The range is judged after rounding: "4294967.2954" rounds down to 4294967295 and just
// fits, while "4294967.2955" rounds up to 4294967296 and is refused.
TEST(Parse, TimeTexts) {
    // The digits after the point are a decimal fraction of a second, rounded to the nearest millisecond.
    const ParseCase<u32> cases[] = {
        {"1:02.5", true, 62500}, {"90", true, 90000},      {"1:", true, 60000},   {"0.250", true, 250},
        {"2:00", true, 120000},  {".5", true, 500},        {"1.5", true, 1500},   {"1.05", true, 1050},
        {"1.005", true, 1005},   {"0.500", true, 500},     {"1.1234", true, 1123}, {"1.0005", true, 1001},
        {"1.9996", true, 2000},  {"1.", true, 1000},       {"0.00049999999999", true, 0},
        {"1:2x", false, 0},      {"", false, 0},           {"1:2:3", false, 0},   {"1.2.3", false, 0},
        {"x", false, 0},         {"1 ", false, 0},         {"-1", false, 0},      {"1.5x", false, 0},
        {"71583:00", false, 0},  // above 32 bits of milliseconds
        {"4294967.2955", false, 0}, {"4294967.2954", true, 0xFFFFFFFFu},
    };
    expectParses(parseTimeText, cases);
}

TEST(Format, SizesTimesAndHex) {
    struct SizeCase {
        i64 bytes;
        const char* text;
    };
    // The unit is picked from the byte count before rounding, so 1048575 stays in Kb and prints as
    // "1024.0 Kb". Negative counts print as plain bytes whatever their magnitude, and above Tb
    // there is no larger unit to move to.
    const SizeCase sizes[] = {
        {0, "0"},
        {-5, "-5"},
        {-5000, "-5000"},
        {1023, "1023"},
        {1024, "1.0 Kb"},
        {1536, "1.5 Kb"},
        {1048575, "1024.0 Kb"},
        {1048576, "1.0 Mb"},
        {3LL << 30, "3.0 Gb"},
        {(1LL << 40) - 1, "1024.0 Gb"},
        {1LL << 40, "1.0 Tb"},
        {5000LL << 40, "5000.0 Tb"},
    };
    char buffer[100];
    for (const SizeCase& c : sizes) {
        formatSize(buffer, sizeof buffer, c.bytes);
        EXPECT_STREQ(buffer, c.text) << c.bytes;
    }

    struct TimeCase {
        u64 ms;
        const char* text;
    };
    // Hours and minutes appear only when they are needed, and the leading part has no zero
    // padding. 3723004 splits into 3600000 + 120000 + 3000 + 4, hence "1:02:03.004".
    const TimeCase times[] = {
        {0, "0.000"}, {59999, "59.999"}, {60000, "1:00.000"}, {3600000, "1:00:00.000"}, {3723004, "1:02:03.004"},
    };
    for (const TimeCase& c : times) {
        formatTime(buffer, sizeof buffer, c.ms);
        EXPECT_STREQ(buffer, c.text);
    }
    // Frames at a rate: every count, however long, to the millisecond cut.
    struct FrameCase {
        u64 frames;
        u32 rate;
        const char* text;
    };
    // In the first row 36000 seconds of frames make ten hours, and the remaining 22049 / 44100 is
    // 499.98 ms, cut to 499. With the largest 64-bit count, multiplying frames by 1000 first would
    // overflow. A rate of 0 gives zero time instead of a division by zero.
    const FrameCase frameTimes[] = {
        {36000ull * 44100 + 22049, 44100, "10:00:00.499"}, {1, 1000, "0.001"},
        {~0ull, 44100, "116192643447:24:07.428"},         {~0ull, 1, "5124095576030431:00:15.000"},
        {~0ull, 0, "0.000"},
    };
    for (const FrameCase& c : frameTimes) {
        formatFrameTime(buffer, sizeof buffer, c.frames, c.rate);
        EXPECT_STREQ(buffer, c.text) << c.frames << " at " << c.rate;
    }
    // The largest 64-bit value must still print in full, so the hours field cannot be held to 32
    // bits.
    formatTime(buffer, sizeof buffer, ~0ull);
    EXPECT_STREQ(buffer, "5124095576030:25:51.615");

    // The buffer's size is not passed, so the caller must provide room for both forms. Zero has no
    // "0x" prefix, just as with printf's # flag.
    formatHexPair(buffer, 255);
    EXPECT_STREQ(buffer, "0xff FF");
    formatHexPair(buffer, 0);
    EXPECT_STREQ(buffer, "0 0");
}

TEST(Format, CaseInsensitiveCompareAndSortCallbacks) {
    // The result is exactly -1, 0 or 1. When one text is the start of the other, the shorter sorts
    // first, so "ab" comes before "ABC".
    EXPECT_EQ(compareNoCase("abc", 3, "ABD", 3), -1);
    EXPECT_EQ(compareNoCase("ABC", 3, "abc", 3), 0);
    EXPECT_EQ(compareNoCase("ab", 2, "ABC", 3), -1);
    EXPECT_EQ(compareNoCase("b", 1, "ABC", 3), 1);
    // A null pointer counts as an empty text, which makes it equal to "" and smaller than "a".
    EXPECT_EQ(compareTextNoCase(nullptr, ""), 0);
    EXPECT_EQ(compareTextNoCase("a", nullptr), 1);

    const char* slots[] = {"beta", "Alpha", nullptr, "alpha", "Beta"};
    // qsort hands the callback the addresses of the slots, not the texts themselves. In byte order
    // capitals come before small letters, giving Alpha, Beta, alpha, beta, with the null slot
    // first.
    qsort(slots, 5, sizeof slots[0], compareSlotsBytes);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_STREQ(slots[1], "Alpha");
    EXPECT_STREQ(slots[2], "Beta");
    EXPECT_STREQ(slots[3], "alpha");
    EXPECT_STREQ(slots[4], "beta");
    qsort(slots, 5, sizeof slots[0], compareSlotsNoCase);
    EXPECT_EQ(slots[0], nullptr);
    // qsort promises no order among equal elements, so "Alpha" and "alpha" may land either way
    // round. The checks therefore ignore case too.
    EXPECT_EQ(compareTextNoCase(slots[1], "ALPHA"), 0);
    EXPECT_EQ(compareTextNoCase(slots[2], "ALPHA"), 0);
    EXPECT_EQ(compareTextNoCase(slots[3], "BETA"), 0);
    EXPECT_EQ(compareTextNoCase(slots[4], "BETA"), 0);
}

TEST(CommandLine, SplitsByTheLexerTable) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"", {}},
        {"   ", {}},
        {"a  b ", {"a", "b"}},
        {"\"C:\\Program Files\\\" next", {"C:\\Program Files\\", "next"}},  // a backslash escapes nothing
        {"x\\\"y", {"x\\y"}},
        {"ab\"c d\"e", {"abc de"}},
        {"\"x\"y z", {"xy z"}},  // after a closing quote the argument goes on inside quotes
        {"\"\"", {"\""}},  // a quote right after the opening one is literal
        {"a\tb", {"a\tb"}},
        {"-lang German file.ravo", {"-lang", "German", "file.ravo"}},
    };
    for (const Case& c : cases) {
        ArgumentList list;
        splitCommandLine(list, c.text);
        // A wrong count ends the test here, because the loop below indexes both lists by it.
        ASSERT_EQ(list.count, c.arguments.size()) << c.text;
        for (u32 i = 0; i < list.count; ++i) EXPECT_EQ(list.arguments[i], c.arguments[i]) << c.text;
        // The array ends with a null entry as argv does. That holds for an empty command line too,
        // where entry 0 is the null.
        EXPECT_EQ(list.arguments[list.count], nullptr);
        // The text buffer exists only when there is at least one argument; an empty or blank line
        // leaves it null.
        EXPECT_EQ(list.buffer == nullptr, c.arguments.empty()) << c.text;
    }
    // A list can be filled again.
    ArgumentList list;
    splitCommandLine(list, "one two");
    splitCommandLine(list, "three");
    // The second fill replaces the first, so the count is 1 and not 3.
    ASSERT_EQ(list.count, 1u);
    EXPECT_STREQ(list.arguments[0], "three");
}

TEST(TextTable, WrittenFieldsReadBack) {
    TempDir dir;
    {
        // The writer lives in a block of its own, which ends before the file is read back below.
        TextWriter writer;
        ASSERT_TRUE(fileOpen(writer.file, dir.file("t.txt").c_str(), FileMode::Write));
        for (const char* field : {"plain", "say \"hi\"", "a;b", ""}) EXPECT_TRUE(writer.writeField(field));
        EXPECT_TRUE(writer.endLine());
        EXPECT_TRUE(writer.writeField("\"x\""));
        EXPECT_TRUE(writer.endLine());
    }
    // Only a field holding a quote is wrapped, with its inner quotes doubled, so "x" becomes three
    // quotes, x and three quotes. The ";" in "a;b" is written bare, and the empty last field shows
    // only as the separator before the line end.
    EXPECT_EQ(dir.read("t.txt"), "plain;\"say \"\"hi\"\"\";a;b;\r\n\"\"\"x\"\"\"\r\n");

    RecordingHandler handler;
    TextReader reader(&handler);
    ASSERT_TRUE(fileOpen(reader.file, dir.file("t.txt").c_str(), FileMode::Read));
    std::vector<std::string> fields;
    const char* field;
    // The count is tested before the read, so a sixth nextField, which would be an error, is not
    // asked for.
    for (int i = 0; i < 5 && (field = reader.nextField()); ++i) fields.push_back(field);
    // The text holding ";" comes back as two fields.
    EXPECT_EQ(fields, (std::vector<std::string>{"plain", "say \"hi\"", "a", "b", ""}));
    // Moving on succeeds only because all five fields of the first line have been taken.
    ASSERT_TRUE(reader.nextLine());
    ASSERT_NE(field = reader.nextField(), nullptr);
    EXPECT_STREQ(field, "\"x\"");
    EXPECT_FALSE(reader.nextLine());  // the end of the file, nothing reported
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(handler.reports.empty());

    // Reading past the end of a line: the position comes first, then the message; the file is closed
    // and nothing more is read or reported.
    TextReader past(&handler);
    ASSERT_TRUE(fileOpen(past.file, dir.file("t.txt").c_str(), FileMode::Read));
    for (int i = 0; i < 5; ++i) ASSERT_NE(past.nextField(), nullptr);
    EXPECT_EQ(past.nextField(), nullptr);
    // The first reader left the shared handler empty, so this one report belongs to the second
    // reader.
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.lastText(), "At line 1 column 5.\nUnexpected end of line (need more items per line)\n" +
                                      dir.file("t.txt") + ".");
    EXPECT_FALSE(past.file.isOpen());
    EXPECT_TRUE(past.file.failed());
    EXPECT_FALSE(past.nextLine());
    EXPECT_EQ(past.nextField(), nullptr);
    EXPECT_EQ(handler.reports.size(), 1u);
    // A caller's own error on a later field names that field.
    EXPECT_FALSE(past.error("Bad double format"));
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(handler.lastText().rfind("At line 1 column 6.\nBad double format.\n", 0), 0u) << handler.lastText();
}

TEST(TextTable, ReaderEdgesAndErrors) {
    struct Case {
        const char* bytes;
        std::vector<std::string> fields;  // the fields of the first line
        const char* error;                 // the start of what the next nextField reports
    };
    // A quote matters only where it opens a field: "\"a;b\"" loses its first quote, but the one
    // after b is kept. Carriage returns are dropped wherever they stand. After "a;" the file ends
    // with no further field, which is reported as the end of the file, while "a;b" runs out at the
    // end of its line.
    const Case cases[] = {
        {"a;b", {"a", "b"}, "At line 1 column 2.\nUnexpected end of line"},
        {"a;", {"a"}, "At line 1 column 2.\nUnexpected end of file.\n"},
        {"", {}, "At line 1 column 1.\nUnexpected end of file.\n"},
        {"\"a;b\"\n", {"a", "b\""}, "At line 1 column 2.\nUnexpected end of line"},  // quoting does not protect ";"
        {"\"x\"y;\"\"\r\n", {"xy", ""}, "At line 1 column 2.\nUnexpected end of line"},
        {"\"p\"\"q\";r\"s\n", {"p\"q", "r\"s"}, "At line 1 column 2.\nUnexpected end of line"},
        {"a\r;\rb\r\n", {"a", "b"}, "At line 1 column 2.\nUnexpected end of line"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("r.txt", c.bytes);
        RecordingHandler handler;
        TextReader reader(&handler);
        ASSERT_TRUE(fileOpen(reader.file, dir.file("r.txt").c_str(), FileMode::Read));
        for (const std::string& expected : c.fields) {
            const char* field = reader.nextField();
            ASSERT_NE(field, nullptr) << c.bytes;
            EXPECT_EQ(field, expected) << c.bytes;
        }
        // One read beyond the expected fields must fail and cause the row's single report.
        EXPECT_EQ(reader.nextField(), nullptr) << c.bytes;
        ASSERT_EQ(handler.reports.size(), 1u) << c.bytes;
        EXPECT_EQ(handler.lastText().rfind(c.error, 0), 0u) << c.bytes << " -> " << handler.lastText();
        EXPECT_TRUE(reader.file.failed());
    }

    // Fields left on a line when the next one is asked for.
    dir.write("r.txt", "a;b\nc\n");
    RecordingHandler handler;
    TextReader reader(&handler);
    ASSERT_TRUE(fileOpen(reader.file, dir.file("r.txt").c_str(), FileMode::Read));
    // Only one of the two fields is taken, so nextLine refuses to skip the other and reports
    // column 1, the number of fields read so far.
    reader.nextField();
    EXPECT_FALSE(reader.nextLine());
    EXPECT_EQ(handler.lastText().rfind("At line 1 column 1.\nEnd of line not found  (too many items per line)\n", 0), 0u);

    // A quiet file reports nothing but still fails.
    TextReader quiet(&handler);
    ASSERT_TRUE(fileOpen(quiet.file, dir.file("r.txt").c_str(), FileMode::Read | FileFlag::Quiet));
    // The handler already holds the report from the reader above, so only the change in the count
    // tells anything.
    size_t before = handler.reports.size();
    EXPECT_FALSE(quiet.error("Bad integer format"));
    EXPECT_EQ(handler.reports.size(), before);
    EXPECT_TRUE(quiet.file.failed());

    // A reader without an open file reports through the file, once.
    TextReader closed(&handler);
    before = handler.reports.size();
    EXPECT_EQ(closed.nextField(), nullptr);
    EXPECT_EQ(closed.nextField(), nullptr);
    EXPECT_FALSE(closed.nextLine());
    ASSERT_EQ(handler.reports.size(), before + 1);
    // The old count is also the index of the first new report.
    EXPECT_EQ(handler.reports[before].first.rfind("File is not opened.", 0), 0u);
}

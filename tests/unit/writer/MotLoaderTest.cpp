/*
 * Checks ParseMotText and LoadMotFile against images, error codes and line numbers that are
 * written out by hand, built by the helpers or produced by srec_cat. The table tests join constant
 * records into a text, hand it to the parser as bytes and compare the result. Expected images come
 * mostly from ImageWith, which leaves 0xFF wherever no record puts a byte. Two tests run srec_cat
 * through the shell, so the tool must be on the path; the last one goes both ways, from our
 * records to its binary and from that to its records. The helpers that walk a text line by line
 * need an LF behind the last line too.
 */
#include "writer/MotLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "sim/SRecords.h"
#include "tests/support/TempDir.h"

namespace romburn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Goes to the parser without a file. The text is copied by its iterators, so a NUL inside it
// reaches the parser instead of ending the input; the padding cases further down depend on that.
MotLoadResult Parse(const std::string& text) {
  return ParseMotText(Bytes(text.begin(), text.end()));
}

// The same text as UTF-16, little- or big-endian, after `mark` (a byte-order mark or nothing).
Bytes Utf16(const std::string& text, bool bigEndian, const Bytes& mark) {
  Bytes bytes = mark;
  for (const char c : text) {
    // One char makes one 16-bit unit with a zero upper byte, which is right for ASCII only. 'S'
    // (0x53) becomes 53 00 in little-endian and 00 53 in big-endian order.
    const auto unit = static_cast<std::uint8_t>(c);
    bytes.insert(bytes.end(),
                 {bigEndian ? std::uint8_t{0} : unit, bigEndian ? unit : std::uint8_t{0}});
  }
  return bytes;
}
const Bytes kLittleEndianMark = {0xFF, 0xFE};
const Bytes kBigEndianMark = {0xFE, 0xFF};

// An image of `end` bytes with `data` at address `at` and 0xFF elsewhere. `at` plus the length of
// the data must not exceed `end`, since the copy does not grow the image. ImageWith(0x104, 0x100,
// four bytes) gives 256 bytes of 0xFF and then the four.
Bytes ImageWith(std::size_t end, std::size_t at, const Bytes& data) {
  Bytes image(end, 0xFF);
  std::copy(data.begin(), data.end(), image.begin() + static_cast<long>(at));
  return image;
}

const Bytes kSixteen = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
// The count 0x13 is 19 bytes: 2 of address, 16 of data and the checksum. The checksum is the
// inverted low byte of the sum of count, address and data: 0x13 + 0x78 = 0x8B, inverted 0x74.
const std::string kS1 = "S1130000000102030405060708090A0B0C0D0E0F74";
const std::string kS2 = "S208010000112233444C";    // 4 bytes at 0x10000
const std::string kS3 = "S30900000100AABBCCDDE7";  // 4 bytes at 0x100
const std::string kHeader = "S00E00007772697465207465737420C6";
const std::string kS9 = "S9030000FC";

// `image` is compared whole, so its length counts as well: it has to end right behind the highest
// byte that a record in `text` writes.
struct GoodCase {
  const char* name;
  std::string text;
  Bytes image;
};

TEST(LoadMotFile, ReadsWhatTheRecordsHold) {
  std::string lower = kS1;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  lower[0] = 'S';  // the record type stays upper case; the digits are lower case
  const std::vector<GoodCase> cases = {
      {"S1 at 0", kHeader + "\r\n" + kS1 + "\r\n" + kS9 + "\r\n", kSixteen},
      {"S2 above 64 KiB", kS2 + "\n", ImageWith(0x10004, 0x10000, {0x11, 0x22, 0x33, 0x44})},
      {"S3", kS3 + "\n", ImageWith(0x104, 0x100, {0xAA, 0xBB, 0xCC, 0xDD})},
      {"lower-case digits", lower + "\n", kSixteen},
      {"no line end at the end", kS1, kSixteen},
      {"blank lines with LF do not end the reading", kS1 + "\n\n\n" + kS3 + "\n",
       [] {
         // The S3 piece fixes the length at 0x104, then the sixteen bytes of kS1 go over the
         // start. The gap from 0x10 to 0xFF stays 0xFF, so the case also shows that unwritten
         // addresses read as erased.
         Bytes b = ImageWith(0x104, 0x100, {0xAA, 0xBB, 0xCC, 0xDD});
         std::copy(kSixteen.begin(), kSixteen.end(), b.begin());
         return b;
       }()},
      {"blank lines with CR LF", "\r\n" + kS1 + "\r\n\r\n" + kS3 + "\r\n",
       [] {
         Bytes b = ImageWith(0x104, 0x100, {0xAA, 0xBB, 0xCC, 0xDD});
         std::copy(kSixteen.begin(), kSixteen.end(), b.begin());
         return b;
       }()},
      {"later records overwrite earlier ones", kS1 + "\nS1050002EEFF0B\n",
       [] {
         // The second record has count 5, which is 2 address bytes, 2 data bytes and the checksum,
         // and starts at address 2. Bytes 2 and 3 change and the other fourteen keep what kS1
         // wrote.
         Bytes b = kSixteen;
         b[2] = 0xEE;
         b[3] = 0xFF;
         return b;
       }()},
      {"headers, counts and terminations write nothing",
       kHeader + "\n" + kS3 + "\nS5030001FB\nS604000001FA\n" + kS9 + "\n",
       ImageWith(0x104, 0x100, {0xAA, 0xBB, 0xCC, 0xDD})},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MotLoadResult r = Parse(c.text);
    // A failed load ends the test here, with the error code and the line in the message; comparing
    // its image would add nothing.
    ASSERT_TRUE(r.Ok()) << static_cast<int>(r.error) << " at line " << r.line;
    EXPECT_EQ(r.image.bytes, c.image);
  }
}

TEST(LoadMotFile, DamagedRecordsFailTheLoad) {
  struct BadCase {
    const char* name;
    std::string record;
    MotError error;
  };
  // The damage sits in one field where possible, so that the expected error is clear. S102...FD,
  // for example, has a correct checksum, but its count of 2 leaves no room for two address bytes
  // and the checksum, which take 3.
  const std::vector<BadCase> cases = {
      {"wrong checksum", "S1130000000102030405060708090A0B0C0D0E0F75", MotError::BadChecksum},
      {"count too large for the line", "S1140000000102030405060708090A0B0C0D0E0F74",
       MotError::ShortLine},
      {"count too small for the line", "S1120000000102030405060708090A0B0C0D0E0F74",
       MotError::BadCount},
      {"count below address and checksum", "S1020000FD", MotError::BadCount},
      {"line cut short", "S1130000000102030405", MotError::ShortLine},
      {"only the type", "S1", MotError::ShortLine},
      {"not a hexadecimal digit", "S1130000000102030405060708090A0B0C0D0E0G74",
       MotError::Malformed},
      {"data reaching 1 MiB", "S3090010000011223344B2", MotError::BeyondImage},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MotLoadResult r = Parse(kHeader + "\n" + kS1 + "\n" + c.record + "\n" + kS9 + "\n");
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, 3u);
    EXPECT_TRUE(r.image.bytes.empty());
  }
  // A byte at the last address of the image is still inside.
  const std::string lastByte = wendrix::sim::MakeSRecords(0xFFFFF, Bytes{0x5A}, 3, 16, "");
  const MotLoadResult edge = Parse(lastByte);
  ASSERT_TRUE(edge.Ok());
  // End() is the address behind the last byte: 0xFFFFF + 1 = 0x100000. The limit is therefore
  // exclusive for End() and the byte just below it can still be used.
  EXPECT_EQ(edge.image.End(), kMaxImageSize);
  EXPECT_EQ(edge.image.bytes.back(), 0x5A);
}

// Binary mode keeps CR and LF as they are on disk, which the line-end cases need. A file that
// cannot be opened gives an empty result, so the comparison that follows fails.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `text` (with LF line ends) with each line end replaced by the next of `lineEnds` in turn, and
// each line put between `before` and `after`.
std::string Rewritten(const std::string& text, const std::vector<std::string>& lineEnds,
                      const std::string& before = "", const std::string& after = "") {
  std::string out;
  std::size_t start = 0;
  for (std::size_t n = 0; start < text.size(); ++n) {
    const std::size_t end = text.find('\n', start);
    out += before + text.substr(start, end - start) + after + lineEnds[n % lineEnds.size()];
    start = end + 1;
  }
  return out;
}

// The same firmware as srec_cat writes it with each of its line ends, and as editors save it.
TEST(LoadMotFile, ReadsFilesAsToolsAndEditorsSaveThem) {
  wendrix::testing::TempDir dir;
  Bytes data(700);
  // 11 is odd, so any 256 bytes in a row are all different (5, 16, 27 and so on). A record put at
  // the wrong address or left out therefore shows in the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 11 + 5);
  {
    // The inner block closes the stream, which writes its buffer out before srec_cat reads the
    // file.
    std::ofstream bin(dir.File("fw.bin"), std::ios::binary);
    bin.write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
  }
  // Converts the binary with the given line end and returns the raw bytes of the result. The
  // offset moves the data to 0x100, and three address bytes make S2 records. The check is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  const auto srecCat = [&](const std::string& lineEnd) {
    const std::string out = dir.File("fw-" + lineEnd + ".mot");
    const std::string command =
        "srec_cat '" + dir.File("fw.bin") + "' -binary -offset 0x100 -o '" + out +
        "' -motorola -address-length=3 -header=fw -line-termination=" + lineEnd;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
  };
  const Bytes plain = srecCat("nl");
  const std::string text(plain.begin(), plain.end());
  // Rewritten splits at LF and would leave a CR at the end of each line, so the cases derived from
  // `text` mean what their names say only if srec_cat wrote bare LFs.
  ASSERT_EQ(text.find('\r'), std::string::npos);
  // Makes sure the file really holds 24-bit data records; the leading LF ties the match to the
  // start of a line.
  ASSERT_NE(text.find("\nS2"), std::string::npos);

  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"srec_cat, LF", plain},
      {"srec_cat, CR LF", srecCat("crlf")},
      {"srec_cat, CR alone", srecCat("cr")},
      {"CR, LF and CR LF mixed", AsBytes(Rewritten(text, {"\r", "\n", "\r\n"}))},
      {"no line end after the last record", AsBytes(text.substr(0, text.size() - 1))},
      {"records indented by blanks and tabs", AsBytes(Rewritten(text, {"\n"}, " \t  "))},
      {"blanks and tabs behind the records", AsBytes(Rewritten(text, {"\r\n"}, "", "\t \t"))},
      {"lines of blanks and tabs between records", AsBytes(Rewritten(text, {"\n \t\n\t\r\n"}))},
      {"UTF-8 with a byte-order mark",
       [&] {
         Bytes b = {0xEF, 0xBB, 0xBF};
         b.insert(b.end(), plain.begin(), plain.end());
         return b;
       }()},
      {"UTF-16LE with a byte-order mark",
       Utf16(Rewritten(text, {"\r\n"}), false, kLittleEndianMark)},
      {"UTF-16BE with a byte-order mark", Utf16(Rewritten(text, {"\r\n"}), true, kBigEndianMark)},
      {"UTF-16LE without a byte-order mark", Utf16(text, false, {})},
      {"UTF-16BE without a byte-order mark", Utf16(Rewritten(text, {"\r"}), true, {})},
  };
  // One image serves all cases, as line ends, blanks and encoding must not change what is loaded.
  // It ends at 0x100 + 700 = 0x3BC.
  const Bytes expected = ImageWith(0x100 + data.size(), 0x100, data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotLoadResult r = ParseMotText(c.file);
    ASSERT_TRUE(r.Ok()) << static_cast<int>(r.error) << " at line " << r.line;
    EXPECT_EQ(r.image.bytes, expected);
  }
}

// A line it does not understand is damage: such a file is refused whole, never written in part.
TEST(LoadMotFile, RefusesLinesThatAreNoRecords) {
  struct Case {
    const char* name;
    Bytes file;
    MotError error;
    std::size_t line;
  };
  const std::string good = kHeader + "\r\n" + kS1 + "\r\n";
  const auto withLine = [&](const std::string& line) {
    return AsBytes(good + line + "\r\n" + kS9);
  };
  const std::vector<Case> cases = {
      {"a comment", withLine("; made by hand"), MotError::NotARecord, 3},
      {"a lower-case record type", withLine("s" + kS3.substr(1)), MotError::NotARecord, 3},
      {"record type S4", withLine("S4030000FC"), MotError::NotARecord, 3},
      {"a form feed", withLine("\f"), MotError::NotARecord, 3},
      {"zero bytes", withLine(std::string(3, '\0')), MotError::NotARecord, 3},
      {"a comment behind a record", withLine(kS3 + " ; data"), MotError::BadCount, 3},
      {"a damaged header", AsBytes("S00E00007772697465207465737420C7\n" + kS1 + "\n"),
       MotError::BadChecksum, 1},
      {"a binary file",
       {0x7F, 'E', 'L', 'F', 0x02, 0x01, 0x01, 0x00, 0x00},
       MotError::NotARecord,
       1},
      {"UTF-16 with a character beyond ASCII",
       [&] {
         Bytes b = Utf16(good, false, kLittleEndianMark);
         // In little-endian order the low byte 0x53 is an 'S'. A decoder that dropped the upper
         // byte would see the start of a record here instead of a foreign character.
         b.insert(b.end(), {0x53, 0x30, '\r', 0, '\n', 0});  // U+3053
         return b;
       }(),
       MotError::NotARecord, 3},
      {"UTF-16 cut inside a character",
       [&] {
         Bytes b = Utf16(good, true, kBigEndianMark);
         b.push_back(0);
         return b;
       }(),
       MotError::NotARecord, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotLoadResult r = ParseMotText(c.file);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, c.line);
    EXPECT_TRUE(r.image.bytes.empty());
  }
}

// An S5 (16-bit) or S6 (24-bit) count record for `count` data records.
std::string CountRecord(int type, unsigned count) {
  const int addressBytes = type == 5 ? 2 : 3;
  // The sum starts with the count byte, which covers the address bytes and the checksum.
  // CountRecord(5, 3) gives 3 + 3 = 6, inverted 0xF9, hence S5030003F9; CountRecord(6, 3) gives
  // S604000003F8. `count` must fit the field, below 0x10000 for S5, because the width in the
  // format pads but does not cut.
  unsigned sum = static_cast<unsigned>(addressBytes + 1);
  for (int i = 0; i < addressBytes; ++i) sum += (count >> (8 * i)) & 0xFF;
  char text[32];
  std::snprintf(text, sizeof text, "S%d%02X%0*X%02X", type, addressBytes + 1, 2 * addressBytes,
                count, ~sum & 0xFF);
  return text;
}

// A file that lost a data record (`sed '3d'`) still loads record by record; its count record
// is what tells. Files without one load as they are. DOS end-of-file padding behind the last
// record is no damage; inside the records it is.
TEST(LoadMotFile, ACountRecordMustCountTheDataRecords) {
  struct Case {
    const char* name;
    std::string text;
    MotError error;
    std::size_t line;
    std::size_t stated, held;
  };
  const std::string three = kHeader + "\r\n" + kS1 + "\r\n" + kS2 + "\r\n" + kS3 + "\r\n";
  const std::string two = kHeader + "\r\n" + kS1 + "\r\n" + kS3 + "\r\n";  // kS2 lost
  const std::vector<Case> cases = {
      {"S5 counting all", three + CountRecord(5, 3) + "\r\n" + kS9 + "\r\n", MotError::None, 0, 0,
       0},
      {"S6 counting all", three + CountRecord(6, 3) + "\r\n" + kS9 + "\r\n", MotError::None, 0, 0,
       0},
      {"no count record", two + kS9 + "\r\n", MotError::None, 0, 0, 0},
      {"S5 with a record lost", two + CountRecord(5, 3) + "\r\n" + kS9 + "\r\n",
       MotError::CountMismatch, 4, 3, 2},
      {"S6 with a record lost", two + CountRecord(6, 3) + "\r\n" + kS9 + "\r\n",
       MotError::CountMismatch, 4, 3, 2},
      {"S5 with a record doubled", three + kS3 + "\r\n" + CountRecord(5, 3) + "\r\n",
       MotError::CountMismatch, 6, 3, 4},
      {"data records behind the count", two + CountRecord(5, 2) + "\r\n" + kS2 + "\r\n",
       MotError::CountMismatch, 4, 2, 3},
      {"Ctrl-Z behind the last record", three + kS9 + "\r\n\x1A", MotError::None, 0, 0, 0},
      {"NUL bytes behind the last record", three + kS9 + std::string(5, '\0'), MotError::None, 0, 0,
       0},
      {"Ctrl-Z and NULs after the line end", three + kS9 + "\r\n\x1A" + std::string(100, '\0'),
       MotError::None, 0, 0, 0},
      {"Ctrl-Z between records", kHeader + "\r\n\x1A\r\n" + kS1 + "\r\n", MotError::NotARecord, 2,
       0, 0},
      {"NUL inside a record",
       kHeader + "\r\n" + kS1.substr(0, 10) + '\0' + kS1.substr(11) + "\r\n" + kS9,
       MotError::Malformed, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotLoadResult r = Parse(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, c.line);
    // The two numbers are compared for a count mismatch alone; the zeros in the other rows of the
    // table fill the fields and are not checked.
    if (c.error == MotError::CountMismatch) {
      EXPECT_EQ(r.statedRecords, c.stated);
      EXPECT_EQ(r.dataRecords, c.held);
      EXPECT_TRUE(r.image.bytes.empty());
    }
  }
}

// A file that puts no byte anywhere would be "written" without writing anything.
TEST(LoadMotFile, AFileWithNothingToWriteIsRefused) {
  // The last two texts are valid in themselves: an S5 that rightly counts zero records, and an S1
  // whose count of 3 covers address and checksum but no data. Neither puts a byte anywhere. No
  // single line is at fault, so the line is 0.
  for (const std::string& text :
       {std::string(), std::string("\r\n \t\r\n\n"), kHeader + "\r\n" + kS9 + "\r\n",
        kHeader + "\nS5030000FC\n" + kS9 + "\n", std::string("S1030010EC\n")}) {
    SCOPED_TRACE(text);
    const MotLoadResult r = Parse(text);
    EXPECT_EQ(r.error, MotError::NoData);
    EXPECT_EQ(r.line, 0u);
  }
}

TEST(LoadMotFile, MissingFileFails) {
  wendrix::testing::TempDir dir;
  EXPECT_EQ(LoadMotFile(dir.File("absent.mot")).error, MotError::CannotOpen);
  // A directory exists but holds no bytes to read as a file. It must give the same error as a
  // missing file, not NoData.
  EXPECT_EQ(LoadMotFile(dir.Path().string()).error, MotError::CannotOpen);
  const std::string file = dir.Write("fw.mot", kS3 + "\r\n");
  const MotLoadResult r = LoadMotFile(file);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.image.End(), 0x104u);
}

// srec_cat (srecord) reads and writes S-records independently of us: files it writes from random
// images must load into those images, and files we write must convert to the same bytes.
class AgainstSrecCat : public ::testing::TestWithParam<int> {};

// The data records of an S-record text.
std::string DataLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start) + 1;
    // Keeps S1 to S3 and drops headers, counts and terminations, so that several pieces can be
    // joined under one header and one termination. The kept line includes its LF; each line needs
    // one, since the next start is taken from it.
    if (text[start + 1] >= '1' && text[start + 1] <= '3') out += text.substr(start, end - start);
    start = end;
  }
  return out;
}

TEST_P(AgainstSrecCat, RandomImagesAgree) {
  const int type = GetParam();
  wendrix::testing::TempDir dir;
  // The seed is fixed for each record type, so a failing image comes back on the next run.
  std::mt19937 random(static_cast<unsigned>(type) * 7919u);
  // An S1 record has a 16-bit address and cannot reach beyond 64 KiB; the other types are tested
  // up to the size of the image.
  const std::size_t limit = type == 1 ? 0x10000 : kMaxImageSize;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A few random pieces with erased gaps between them.
    std::string records;
    Bytes expected;
    std::size_t at = random() % 0x300;
    for (int piece = 0; piece < 4; ++piece) {
      const std::size_t length = 1 + random() % (limit / 16);
      if (at + length > limit) break;
      Bytes data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(random());
      records += DataLines(wendrix::sim::MakeSRecords(static_cast<std::uint32_t>(at), data, type,
                                                      1 + random() % 40, ""));
      // `at` is never below the current length, so the resize only grows the image and fills the
      // gap with 0xFF, including the one before the first piece. The image then ends with the last
      // piece, as a loaded one does.
      expected.resize(at, 0xFF);
      expected.insert(expected.end(), data.begin(), data.end());
      at += length + random() % (limit / 16);
    }
    const std::string ourFile =
        dir.Write("ours.mot", "S0030000FC\r\n" + records + "S9030000FC\r\n");
    const MotLoadResult loaded = LoadMotFile(ourFile);
    ASSERT_TRUE(loaded.Ok());
    ASSERT_EQ(loaded.image.bytes, expected);

    // srec_cat converts our file to binary: the same bytes.
    const std::string end = std::to_string(expected.size());
    const std::string bin = dir.File("theirs.bin");
    ASSERT_EQ(std::system(("srec_cat '" + ourFile + "' -motorola -fill 0xFF 0 " + end + " -o '" +
                           bin + "' -binary")
                              .c_str()),
              0);
    EXPECT_EQ(ReadFile(bin), expected);

    // srec_cat writes the binary as records of the type under test: we load the same bytes.
    const std::string theirs = dir.File("theirs.mot");
    // The address length is one more than the type number: 2 bytes for S1, 3 for S2, 4 for S3. The
    // random block size, 16 to 215, varies how the data is split into records.
    ASSERT_EQ(std::system(("srec_cat '" + bin + "' -binary -o '" + theirs +
                           "' -motorola -address-length=" + std::to_string(type + 1) +
                           " -output-block-size=" + std::to_string(16 + random() % 200))
                              .c_str()),
              0);
    const Bytes theirText = ReadFile(theirs);
    // Without this check srec_cat could have used another record type, and the load below would
    // pass without testing the one meant.
    ASSERT_NE(std::string(theirText.begin(), theirText.end()).find("\nS" + std::to_string(type)),
              std::string::npos);
    const MotLoadResult fromTheirs = LoadMotFile(theirs);
    ASSERT_TRUE(fromTheirs.Ok());
    EXPECT_EQ(fromTheirs.image.bytes, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(RecordTypes, AgainstSrecCat, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace romburn

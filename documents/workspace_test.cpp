/*
 * Exercises the workspace rules against FakeFiles, an in-memory file system whose sets decide
 * which paths exist, which refuse deletion and which throw. The WorkspaceTest fixture's Make
 * builds a Workspace over those fakes, records every address handed to the fetcher and uses
 * "studio" as the local host name. Most tests walk tables of cases and stream the input into the
 * failure message. Hand-over tests build a message with Message, then damage, cut or randomly flip
 * its bytes and expect DecodeHandOver to refuse anything that does not account for every byte. The
 * LocalFiles test works in a real temporary folder, and the timer tests use a FakeDocument whose
 * compression hook can reenter Tick or throw.
 */
#include "documents/workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#include <unistd.h>

#include "documents/view_geometry.h"

namespace qvx {
namespace {

using Entries = std::vector<std::string>;

// A path is a file only if listed in files; throwing is checked first by both methods, and removed
// logs successful deletions in call order.
class FakeFiles : public WorkspaceFiles {
 public:
  std::set<std::string> files;
  std::set<std::string> undeletable;
  std::set<std::string> throwing;  // paths whose test fails with an exception
  Entries removed;

  bool IsFile(const std::string& path) const override {
    if (throwing.contains(path)) throw std::runtime_error("file system failure");
    return files.contains(path);
  }
  bool Remove(const std::string& path) override {
    if (throwing.contains(path)) throw std::runtime_error("file system failure");
    if (undeletable.contains(path)) return false;
    removed.push_back(path);
    files.erase(path);
    return true;
  }
};

Entries AsVector(const std::deque<std::string>& queue) { return {queue.begin(), queue.end()}; }

// --- Addresses ------------------------------------------------------------------------------

TEST(AddressText, DecodesPercentsAndOptionallyPluses) {
  struct Case {
    const char* text;
    bool plus_is_space;
    const char* decoded;
  };
  // The cases show "%%" winning over a hex escape ("%%41" stays "%41"), an incomplete or non-hex
  // escape copied as written, and an encoded "%2B" staying "+" even with plus_is_space, since only
  // literal pluses become spaces.
  const Case cases[] = {
      {"a%20b", false, "a b"},
      {"100%%", false, "100%"},
      {"a+b", true, "a b"},
      {"a+b", false, "a+b"},
      {"a%2Bb", true, "a+b"},
      {"%41%62%7e", false, "Ab~"},
      {"%C3%A9t%C3%A9", false, "\xC3\xA9t\xC3\xA9"},
      {"%zz%4", false, "%zz%4"},
      {"50%", false, "50%"},
      {"%%41", false, "%41"},
      {"", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeAddressText(c.text, c.plus_is_space), c.decoded) << c.text;
}

TEST(AddressText, RecognisesSchemesInAnyCase) {
  EXPECT_TRUE(IsWebAddress("http://example.org/a.jpg"));
  EXPECT_TRUE(IsWebAddress("HTTPS://example.org/a.jpg"));
  EXPECT_FALSE(IsWebAddress("httpd.jpg"));
  EXPECT_TRUE(IsFileAddress("File:///a.jpg"));
  EXPECT_FALSE(IsFileAddress("filez.jpg"));
  EXPECT_FALSE(IsFileAddress("/home/file:a.jpg"));
}

TEST(FileAddresses, BecomeLocalPaths) {
  struct Case {
    const char* entry;
    Entries paths;
  };
  const Case cases[] = {
      {"file:///home/ann/my%20photo.jpg", {"/home/ann/my photo.jpg"}},
      {"file:/home/ann/a.jpg", {"/home/ann/a.jpg"}},
      {"file:////home/ann/a.jpg", {"/home/ann/a.jpg"}},
      {"file://localhost/home/a.jpg", {"/home/a.jpg"}},
      {"FILE://LocalHost/home/a.jpg", {"/home/a.jpg"}},
      {"file://studio/home/a.jpg", {"/home/a.jpg"}},  // this machine's name
      {"file://STUDIO/home/a.jpg", {"/home/a.jpg"}},
      {"file://server/share/a.jpg", {}},  // another machine's file
      {"file://studio", {}},
      {"file:", {}},
      {"file:///", {"/"}},
      {"file:a.jpg", {"a.jpg"}},
      {"file:///tmp/a%2Fb.jpg", {"/tmp/a/b.jpg"}},
      {"file:///tmp/a+b.jpg", {"/tmp/a+b.jpg", "/tmp/a b.jpg"}},  // kept first, then as a space
      {"file:///tmp/a%2Bb.jpg", {"/tmp/a+b.jpg"}},                // an encoded "+" is a "+"
      {"file:///tmp/a%00.jpg", {}},                               // a zero byte ends no path
      {"file:///tmp/%%20.jpg", {"/tmp/%20.jpg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FileAddressPaths(c.entry, "studio"), c.paths) << c.entry;
  // With no local host name only an empty host or "localhost" is local, so "studio" becomes a
  // foreign host.
  EXPECT_EQ(FileAddressPaths("file://studio/a.jpg", ""), Entries{});
  EXPECT_EQ(FileAddressPaths("/tmp/a.jpg", "studio"), Entries{});
}

TEST(CommandLineEntries, RelativeNamesJoinTheStartFolder) {
  struct Case {
    const char* entry;
    const char* folder;
    const char* resolved;
  };
  // "../" stays unresolved and a folder's trailing slash adds no second separator; addresses,
  // absolute paths, an empty folder and an empty entry all pass through unchanged.
  const Case cases[] = {
      {"a.jpg", "/home/ann", "/home/ann/a.jpg"},
      {"pics/a.jpg", "/home/ann/", "/home/ann/pics/a.jpg"},
      {"../a.jpg", "/home/ann", "/home/ann/../a.jpg"},
      {"/srv/a.jpg", "/home/ann", "/srv/a.jpg"},
      {"file:a.jpg", "/home/ann", "file:a.jpg"},
      {"http://example.org/a.jpg", "/home/ann", "http://example.org/a.jpg"},
      {"a.jpg", "", "a.jpg"},
      {"", "/home/ann", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveCommandLineEntry(c.entry, c.folder), c.resolved) << c.entry;
  // The empty parameter is dropped, the relative one is joined to "/w" and the absolute one is
  // kept.
  EXPECT_EQ(HandOverEntries({"a.jpg", "", "/b.jpg"}, "/w"), (Entries{"/w/a.jpg", "/b.jpg"}));
  EXPECT_TRUE(HandOverEntries({"", ""}, "/w").empty());
}

// --- The open list -----------------------------------------------------------------------------

struct WorkspaceTest : ::testing::Test {
  FakeFiles files;
  Entries fetched;
  // The Workspace keeps a reference to the fixture's files, so it must not outlive the fixture;
  // the fetcher lambda appends to fetched through this.
  Workspace Make(Entries command_line = {}, std::string folder = "/start") {
    return Workspace(
        files, [this](const std::string& a) { fetched.push_back(a); }, std::move(command_line),
        std::move(folder), "studio");
  }
};

TEST_F(WorkspaceTest, OpenFileListQueuesExistingFilesInOrder) {
  files.files = {"/p/a.jpg", "/p/b c.jpg", "/p/c.png", "/p/x+y.jpg", "/p/u v.jpg"};
  Workspace w = Make();
  // Traced: "missing.jpg" is dropped, the web address goes to fetched, "" is skipped and the
  // "server" host is refused. "x+y" exists with its literal "+", while "u+v" does not, so its
  // space reading "/p/u v.jpg" is queued instead.
  w.OpenFileList({"/p/c.png", "/p/missing.jpg", "file:///p/b%20c.jpg", "http://example.org/w.jpg",
                  "", "/p/a.jpg", "file://server/p/a.jpg", "file:///p/x+y.jpg",
                  "file:///p/u+v.jpg"});
  EXPECT_EQ(AsVector(w.open_queue()),
            (Entries{"/p/c.png", "/p/b c.jpg", "/p/a.jpg", "/p/x+y.jpg", "/p/u v.jpg"}));
  EXPECT_EQ(fetched, Entries{"http://example.org/w.jpg"});
}

TEST_F(WorkspaceTest, DroppedFilesOpenInTheOrderOfTheDrop) {
  files.files = {"/d/3.jpg", "/d/1.jpg", "/d/2.jpg"};
  Workspace w = Make();
  w.OpenFileList({"/d/3.jpg", "/d/1.jpg", "/d/2.jpg"});
  // The whole queue comes out in one pass in the order it was filled, not sorted by name.
  const IdleWork first = w.IdlePass();
  EXPECT_EQ(first.open_now, (Entries{"/d/3.jpg", "/d/1.jpg", "/d/2.jpg"}));
  EXPECT_TRUE(w.open_queue().empty());
  EXPECT_TRUE(w.IdlePass().open_now.empty());
}

TEST_F(WorkspaceTest, AFailingFileSystemEndsTheListSilently) {
  files.files = {"/a.jpg", "/c.jpg"};
  files.throwing = {"/b.jpg"};
  Workspace w = Make();
  // "/b.jpg" throws, so "/c.jpg" is never checked although it exists.
  w.OpenFileList({"/a.jpg", "/b.jpg", "/c.jpg"});
  EXPECT_EQ(AsVector(w.open_queue()), Entries{"/a.jpg"});
}

TEST_F(WorkspaceTest, TheCommandLineOpensOnTheFirstIdlePassOnly) {
  files.files = {"/start/rel.jpg", "/abs.jpg", "/start/my photo.jpg", "/later.jpg"};
  // "rel.jpg" is joined to "/start", "nothing.jpg" becomes a missing "/start/nothing.jpg" and is
  // dropped, and the file address is decoded rather than joined.
  Workspace w = Make({"rel.jpg", "/abs.jpg", "nothing.jpg", "file:///start/my%20photo.jpg"});
  EXPECT_TRUE(w.open_queue().empty());  // nothing before the first pass

  const IdleWork first = w.IdlePass();
  EXPECT_TRUE(first.first_pass);
  EXPECT_EQ(first.open_now, (Entries{"/start/rel.jpg", "/abs.jpg", "/start/my photo.jpg"}));

  // A file dropped while those open waits for the next pass; the command
  // line is not read twice.
  w.OpenFileList({"/later.jpg"});
  const IdleWork second = w.IdlePass();
  EXPECT_FALSE(second.first_pass);
  EXPECT_EQ(second.open_now, Entries{"/later.jpg"});
}

TEST_F(WorkspaceTest, FetchedAddressesOpenOrWarn) {
  files.files = {"/tmp/fetch-1.jpg"};
  Workspace w = Make();
  // Success returns no warning; the file is both queued and recorded as temporary.
  EXPECT_EQ(w.FetchFinished("/tmp/fetch-1.jpg"), std::nullopt);
  EXPECT_EQ(AsVector(w.open_queue()), Entries{"/tmp/fetch-1.jpg"});
  EXPECT_EQ(w.temporary_files(), Entries{"/tmp/fetch-1.jpg"});
  const std::string warning =
      "Cannot open an image: it is not cached or fully loaded. You can use the Windows "
      "clipboard to copy this image into Quorvex";
  EXPECT_EQ(w.FetchFinished(std::nullopt), warning);
  // A path the fetcher names that the file system does not know gets the same warning as no path
  // at all.
  EXPECT_EQ(w.FetchFinished("/tmp/never-written.jpg"), warning);
  EXPECT_EQ(w.open_queue().size(), 1u);
}

// --- Hand-over -----------------------------------------------------------------------------------

std::vector<uint8_t> Message(const Entries& entries) {
  std::optional<std::vector<uint8_t>> m = EncodeHandOver(entries);
  EXPECT_TRUE(m.has_value());
  // EXPECT_TRUE records a failure without stopping, and value_or then gives an empty message so
  // the calling test still runs.
  return m.value_or(std::vector<uint8_t>{});
}

TEST(HandOver, EntriesSurviveTheRoundTrip) {
  // The lists cover no entries, an empty entry among others, and one entry of exactly the maximum
  // size, which must still be accepted.
  const Entries lists[] = {
      {},
      {"/home/ann/a.jpg"},
      {"/a b/\xC3\xA9.jpg", "file:///x%20y.jpg", "http://example.org/p.jpg", ""},
      {std::string(kMaxHandOverEntryBytes, 'x')},
  };
  for (const Entries& entries : lists) {
    const std::vector<uint8_t> m = Message(entries);
    EXPECT_EQ(HandOverMessageSize(m), m.size());
    EXPECT_EQ(DecodeHandOver(m), entries);
  }
}

TEST(HandOver, TheLayoutIsFixed) {
  // Traced: magic, version 1, payload length 13 (4 for the count, 4 for the length, 5 bytes),
  // count 1, length 5, then the five characters, each integer lowest byte first.
  const std::vector<uint8_t> expected = {'Q', 'V', 'X', 'H', 1, 13, 0,   0,   0,   1,   0,
                                         0,   0,   5,   0,   0, 0,  '/', 'a', '.', 'j', 'p'};
  EXPECT_EQ(Message({"/a.jp"}), expected);
}

TEST(HandOver, RefusesWhatItCannotCarry) {
  // The length-3 constructor keeps the embedded zero byte, which a plain literal would end the
  // string at.
  EXPECT_FALSE(EncodeHandOver({std::string("a\0b", 3)}));
  EXPECT_FALSE(EncodeHandOver({std::string(kMaxHandOverEntryBytes + 1, 'x')}));
  EXPECT_FALSE(EncodeHandOver(Entries(kMaxHandOverEntries + 1, "a")));
  // 65 entries, each allowed on its own and few enough by count, together exceed the payload
  // limit.
  EXPECT_FALSE(EncodeHandOver(Entries(kMaxHandOverPayload / kMaxHandOverEntryBytes + 1,
                                      std::string(kMaxHandOverEntryBytes, 'x'))));
}

void PutU32At(std::vector<uint8_t>& m, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(HandOver, MalformedMessagesAreRefused) {
  // The good payload is 24 bytes: 4 for the count plus two entries of 4 + 6.
  const std::vector<uint8_t> good = Message({"/a.jpg", "/b.jpg"});
  // Offsets: header 0..8, count 9..12, first length 13..16, "/a.jpg" 17..22,
  // second length 23..26, "/b.jpg" 27..32.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Traced: 23 and 25 disagree with the real size, 0xFFFFFFF0 exceeds the payload limit, count 3
  // runs out of bytes for a third length, count 1 leaves the second entry as trailing bytes, and
  // byte 19 lies inside "/a.jpg".
  const Case cases[] = {
      {"other magic", [](auto& m) { m[0] = 'X'; }},
      {"other version", [](auto& m) { m[4] = 2; }},
      {"a trailing byte", [](auto& m) { m.push_back(0); }},
      {"payload length short", [](auto& m) { PutU32At(m, 5, 23); }},
      {"payload length long", [](auto& m) { PutU32At(m, 5, 25); }},
      {"payload length beyond the limit", [](auto& m) { PutU32At(m, 5, 0xFFFFFFF0u); }},
      {"count too high", [](auto& m) { PutU32At(m, 9, 3); }},
      {"count too low", [](auto& m) { PutU32At(m, 9, 1); }},
      {"huge count", [](auto& m) { PutU32At(m, 9, 0xFFFFFFFFu); }},
      {"entry longer than the message", [](auto& m) { PutU32At(m, 13, 1000); }},
      {"entry length overflowing", [](auto& m) { PutU32At(m, 13, 0xFFFFFFFFu); }},
      {"a zero byte in a name", [](auto& m) { m[19] = 0; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m = good;
    c.damage(m);
    EXPECT_EQ(DecodeHandOver(m), std::nullopt) << c.what;
  }
  // Every strict prefix is refused, from too short for a header to one byte short of the whole
  // message.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(DecodeHandOver(std::span(good).first(n)), std::nullopt) << "cut at " << n;
  EXPECT_EQ(HandOverMessageSize(std::span(good).first(kHandOverHeaderSize - 1)), std::nullopt);
}

TEST(HandOver, RandomBytesNeverDecodeIntoGarbage) {
  // A fixed seed makes every run flip the same bytes, so a failure can be repeated.
  std::mt19937 random(12345);
  const std::vector<uint8_t> good = Message({"/a.jpg", "/b.jpg"});
  for (int round = 0; round < 5000; ++round) {
    std::vector<uint8_t> m = good;
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < flips; ++i)
      m[random() % m.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    std::optional<std::vector<std::string>> entries = DecodeHandOver(m);
    if (!entries) continue;
    // Whatever survived accounts for every byte of the payload.
    size_t accounted = 4;
    for (const std::string& e : *entries) accounted += 4 + e.size();
    EXPECT_EQ(accounted, good.size() - kHandOverHeaderSize);
  }
}

TEST_F(WorkspaceTest, AMalformedHandOverIsIgnored) {
  files.files = {"/w/a.jpg", "/w/b.jpg"};
  Workspace w = Make();
  std::vector<uint8_t> bad = Message({"/w/a.jpg"});
  bad.pop_back();
  EXPECT_FALSE(w.ReceiveHandOver(bad));
  EXPECT_FALSE(w.ReceiveHandOver(std::vector<uint8_t>{}));
  EXPECT_TRUE(w.open_queue().empty());

  // What a second start in /w sends for "quorvex a.jpg file:///w/b.jpg".
  EXPECT_TRUE(w.ReceiveHandOver(Message(HandOverEntries({"a.jpg", "file:///w/b.jpg"}, "/w"))));
  EXPECT_EQ(AsVector(w.open_queue()), (Entries{"/w/a.jpg", "/w/b.jpg"}));
}

// --- Document numbers -------------------------------------------------------------------------

TEST_F(WorkspaceTest, NoNameNumbersAdvanceForSourcesWithoutAFileDialog) {
  Workspace w = Make();
  // Traced: the Open dialog takes 1 without advancing, the clipboard takes 1 and moves to 2, a
  // duplicate takes 2 without advancing, then the file list, bitmap, resize and clipboard each
  // take the current number and advance, ending at 6.
  const std::pair<TDocumentSource, int> sequence[] = {
      {TDocumentSource::kOpenDialog, 1}, {TDocumentSource::kClipboard, 1},
      {TDocumentSource::kDuplicate, 2},  {TDocumentSource::kFileList, 2},
      {TDocumentSource::kBitmap, 3},     {TDocumentSource::kResampled, 4},
      {TDocumentSource::kClipboard, 5},
  };
  for (auto [source, number] : sequence)
    EXPECT_EQ(w.TakeDocumentNumber(source), number) << static_cast<int>(source);
  EXPECT_EQ(w.next_document_number(), 6);
  EXPECT_EQ(NoNameFileName(1), "NoName1");
  EXPECT_EQ(DocumentTitle(NoNameFileName(12), 100), "NoName12  [zoom:100%]");
}

TEST(DocumentNames, AResizedCopyDropsEverythingFromTheFirstDotOfItsName) {
  // The cases cover several dots in a name (cut at the first), a dotted folder (kept), a hidden
  // file (its leading dot kept), names without a dot (unchanged) and an empty path.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/photo.jpg", "/home/ann/photo"},
      {"/home/ann/photo.v2.jpg", "/home/ann/photo"},
      {"/home/ann/2024.05/photo.jpg", "/home/ann/2024.05/photo"},
      {"/home/ann/.cache/.hidden.png", "/home/ann/.cache/.hidden"},
      {"/home/ann/noextension", "/home/ann/noextension"},
      {"NoName3", "NoName3"},
      {"a.b", "a"},
      {"", ""},
  };
  for (auto [path, name] : cases) EXPECT_EQ(ResampledFileName(path), name) << path;
}

// --- Temporary files ------------------------------------------------------------------------

TEST_F(WorkspaceTest, TemporaryFilesAreAllTriedAtExit) {
  files.files = {"/tmp/a.jpg", "/tmp/b.eml", "/tmp/c.jpg", "/tmp/d.jpg"};
  files.undeletable = {"/tmp/b.eml"};
  files.throwing = {"/tmp/c.jpg"};
  Workspace w = Make();
  // The empty path and the second "/tmp/a.jpg" are ignored, leaving four paths in first-seen
  // order.
  for (const char* p : {"/tmp/a.jpg", "/tmp/b.eml", "", "/tmp/c.jpg", "/tmp/a.jpg", "/tmp/d.jpg"})
    w.AddTemporaryFile(p);
  EXPECT_EQ(w.temporary_files(), (Entries{"/tmp/a.jpg", "/tmp/b.eml", "/tmp/c.jpg", "/tmp/d.jpg"}));
  // "b.eml" refuses and "c.jpg" throws; both are reported in list order, and "d.jpg" after them is
  // still deleted.
  EXPECT_EQ(w.DeleteTemporaryFiles(), (Entries{"/tmp/b.eml", "/tmp/c.jpg"}));
  EXPECT_EQ(files.removed, (Entries{"/tmp/a.jpg", "/tmp/d.jpg"}));
  EXPECT_TRUE(w.temporary_files().empty());
}

TEST(LocalFiles, TellFilesFromFoldersAndDelete) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qvx_workspace_" + std::to_string(::getpid()));
  fs::create_directories(root / "folder");
  std::ofstream(root / "file.jpg") << "x";
  std::ofstream(root / "folder" / "inner.jpg") << "y";
  LocalFiles local;
  EXPECT_TRUE(local.IsFile((root / "file.jpg").string()));
  EXPECT_FALSE(local.IsFile((root / "folder").string()));
  EXPECT_FALSE(local.IsFile((root / "missing.jpg").string()));
  EXPECT_FALSE(local.IsFile(""));
  EXPECT_TRUE(local.Remove((root / "file.jpg").string()));
  EXPECT_FALSE(fs::exists(root / "file.jpg"));
  // A path that is already gone counts as removed because nothing is left there.
  EXPECT_TRUE(local.Remove((root / "file.jpg").string()));  // already gone
  // remove refuses a folder that is not empty; the error makes Remove false and the inner file
  // survives.
  EXPECT_FALSE(local.Remove((root / "folder").string()));   // not empty: stays
  EXPECT_TRUE(fs::exists(root / "folder" / "inner.jpg"));
  fs::remove_all(root);
}

// --- Timer
// -----------------------------------------------------------------------------------------

class FakeDocument : public TimerDocument {
 public:
  // Counters record each call the timer makes; StartCompression clears due and then runs
  // on_compress, so a test can reenter Tick or throw in the middle of a tick.
  bool due = false;
  bool zooming = false;
  int due_questions = 0;
  int compressions = 0;
  int zoom_steps = 0;
  std::function<void()> on_compress;

  bool IsDue() override {
    ++due_questions;
    return due;
  }
  void StartCompression() override {
    ++compressions;
    due = false;
    if (on_compress) on_compress();
  }
  bool ZoomToolActive() const override { return zooming; }
  void ZoomToolStep() override { ++zoom_steps; }
};

TEST(MainTimer, AsksOnlyTheActiveDocumentAndOnlyInAutomaticMode) {
  struct Case {
    bool automatic, due, zooming;
    int questions, compressions, zoom_steps;
  };
  // Each row gives automatic, due and zooming, then the expected questions, compressions and zoom
  // steps; in manual mode IsDue is never asked, and the zoom tool steps in both modes.
  const Case cases[] = {
      {true, true, false, 1, 1, 0}, {true, false, false, 1, 0, 0}, {false, true, false, 0, 0, 0},
      {false, true, true, 0, 0, 1}, {true, true, true, 1, 1, 1},
  };
  for (const Case& c : cases) {
    MainTimerRule timer;
    FakeDocument doc;
    doc.due = c.due;
    doc.zooming = c.zooming;
    const TimerTickResult r = timer.Tick(&doc, c.automatic);
    EXPECT_EQ(doc.due_questions, c.questions);
    EXPECT_EQ(doc.compressions, c.compressions);
    EXPECT_EQ(doc.zoom_steps, c.zoom_steps);
    EXPECT_EQ(r.compression_started, c.compressions == 1);
    EXPECT_EQ(r.zoom_stepped, c.zoom_steps == 1);
    EXPECT_FALSE(r.skipped);
  }
  MainTimerRule timer;
  EXPECT_FALSE(timer.Tick(nullptr, true).compression_started);
}

TEST(MainTimer, ATickInsideATickIsSkipped) {
  MainTimerRule timer;
  FakeDocument doc;
  doc.due = true;
  TimerTickResult inner;
  // Making the document due again and ticking from inside compression is what a nested tick would
  // see; the guard must stop it.
  doc.on_compress = [&] {
    doc.due = true;  // due again at once: a nested tick would compress twice
    inner = timer.Tick(&doc, true);
  };
  EXPECT_TRUE(timer.Tick(&doc, true).compression_started);
  EXPECT_TRUE(inner.skipped);
  EXPECT_EQ(doc.compressions, 1);

  doc.on_compress = [] { throw std::runtime_error("no thread"); };
  // An exception from the document passes out of Tick uncaught.
  EXPECT_THROW(timer.Tick(&doc, true), std::runtime_error);
  doc.on_compress = nullptr;
  EXPECT_FALSE(timer.Tick(&doc, true).skipped);  // the failed tick let go
}

}  // namespace
}  // namespace qvx

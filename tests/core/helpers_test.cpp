/*
 * Exercises shared core tools: the window map, wide and narrow text conversion, system error
 * texts, file copying with progress, the listener list and the list keyed by path. The helpers in
 * the unnamed namespace stand in for real clients, so a test can pick hashes, count destructions,
 * or stop a copy from inside its own progress reports. The state of a map is checked as a whole by
 * expectConsistent after groups of changes. The code page is process-wide, so the conversion test
 * sets it before converting and resets it at the end.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/listener_list.h"
#include "core/path_list.h"
#include "core/progress.h"
#include "core/system.h"
#include "core/wide_text.h"
#include "core/window_map.h"
#include "tests/support/test_support.h"

namespace {

// Takes its hash and key from the test, so collisions can be arranged at will. The key is compared
// as an address and never read through, which lets keyOf hand out made-up ones.
class TestEntry : public GWindowMapEntry {
public:
    TestEntry(u32 hash, const void* key) : hash(hash), key(key) {}
    u32 hashKey() const override { return hash; }
    bool matchesKey(const void* k) const override { return k == key; }
    u32 hash;
    const void* key;
};

// Gives distinct, non-null keys: keyOf(0) is address 4 and keyOf(3) is 16.
const void* keyOf(int i) { return reinterpret_cast<const void*>((uintptr_t)(i * 4 + 4)); }

// The map finds exactly the live entries, its list holds each once, and a bucket's entries stand
// together in the list.
void expectConsistent(const GWindowMap& map, const std::vector<TestEntry>& entries, const std::vector<bool>& live) {
    std::set<const GWindowMapEntry*> listed;
    std::vector<u32> bucketsSeen;
    for (const GWindowMapEntry* e = map.first(); e; e = e->mapNext) {
        // An entry met twice would mean a loop in the links; the ASSERT leaves the helper, so the
        // walk cannot run forever.
        ASSERT_TRUE(listed.insert(e).second);
        if (e->mapNext) {
            ASSERT_EQ(e->mapNext->mapPrevious, e);
        }
        // The mask relies on the bucket count being a power of two: with 16 buckets, hash 19 gives
        // 19 & 15 = 3.
        u32 bucket = e->hashKey() & (map.bucketCount() - 1);
        if (bucketsSeen.empty() || bucketsSeen.back() != bucket) {
            ASSERT_EQ(std::count(bucketsSeen.begin(), bucketsSeen.end(), bucket), 0) << "bucket split";
            bucketsSeen.push_back(bucket);
        }
    }
    // entries and live run in parallel by index. Removed entries are looked up too and must give
    // null.
    for (size_t i = 0; i < entries.size(); ++i) {
        const GWindowMapEntry* found = map.lookup(entries[i].hash, entries[i].key);
        EXPECT_EQ(found, live[i] ? &entries[i] : nullptr) << i;
        EXPECT_EQ(listed.count(&entries[i]), live[i] ? 1u : 0u) << i;
    }
}

// The counter is held by reference, so it must outlive the payload.
class CountedPayload : public GCommonObject {
public:
    explicit CountedPayload(int& destroyed) : destroyed(destroyed) {}
    ~CountedPayload() override { ++destroyed; }
    int& destroyed;
};

// Steers a copy from its progress callback. cancelAt and throwAt count reports from 1, and 0
// switches them off. Both compare with >=, so once the limit is reached, an object used again
// stops the next copy at its first report.
class CancelAtFirstReport : public JobProgress {
public:
    bool report(u64 done, const char* text) override {
        ++reports;
        listenersSeen += listener != nullptr;
        lastDone = done;
        if (cancelAt && reports >= cancelAt) cancel();
        if (throwAt && reports >= throwAt) throw GException();
        return JobProgress::report(done, text);
    }
    int cancelAt = 0;
    int throwAt = 0;
    int reports = 0;
    int listenersSeen = 0;
    u64 lastDone = 0;
};

}  // namespace

TEST(WindowMap, BucketsShareRunsAndSurviveRemoval) {
    // The argument is a number of bits: 4 gives 2^4 = 16 buckets.
    GWindowMap map(4);
    EXPECT_EQ(map.bucketCount(), 16u);
    std::vector<TestEntry> entries;
    // Hashes 3, 19 and 35 all leave 3 under the mask 15. The vector is filled before the first
    // insert, because growing it would move entries the map already points at.
    for (int i = 0; i < 3; ++i) entries.emplace_back(3 + 16 * i, keyOf(i));  // one bucket
    entries.emplace_back(5, keyOf(3));
    for (TestEntry& e : entries) map.insert(&e);
    std::vector<bool> live(entries.size(), true);
    expectConsistent(map, entries, live);
    EXPECT_EQ(map.lookup(3, keyOf(3)), nullptr);  // same bucket, other key
    EXPECT_EQ(map.lookup(4, keyOf(0)), nullptr);  // other bucket

    // Removing a bucket's first entry keeps its second findable.
    GWindowMapEntry* first = map.lookup(3, keyOf(0));
    for (int i = 0; i < 3 && first; ++i) first = first->mapPrevious ? first->mapPrevious : first;
    map.remove(&entries[0]);
    live[0] = false;
    expectConsistent(map, entries, live);
    map.remove(&entries[1]);
    map.remove(&entries[2]);
    live[1] = live[2] = false;
    expectConsistent(map, entries, live);

    // Many entries in few buckets, removed in a scrambled order, with a re-sized map on the way.
    GWindowMap small(3);
    // The hashes run from 0 to 28, so entries i and i + 29 share a full hash, not just a bucket,
    // and the key has to tell them apart.
    std::vector<TestEntry> many;
    for (int i = 0; i < 200; ++i) many.emplace_back((u32)(i * 7) % 29, keyOf(i));
    for (TestEntry& e : many) small.insert(&e);
    std::vector<bool> alive(many.size(), true);
    expectConsistent(small, many, alive);
    for (int step = 0; step < 150; ++step) {
        // 37 and 200 have no common factor, so the 150 steps reach 150 different entries (0, 37,
        // 74, 111, 148, 185, 22 and so on) and 50 stay.
        int i = (step * 37) % 200;
        if (!alive[i]) continue;
        small.remove(&many[i]);
        alive[i] = false;
        // By now 61 entries are gone. The other 139 must come along to the new table, and the
        // check at this same step shows it, 60 being a multiple of 10.
        if (step == 60) small.init(5);
        if (step % 10 == 0) expectConsistent(small, many, alive);
    }
    expectConsistent(small, many, alive);
}

TEST(WindowMap, IteratorsSurviveRemovalAndHandlesHash) {
    GWindowMap map(2);
    std::vector<TestEntry> entries;
    for (int i = 0; i < 10; ++i) entries.emplace_back((u32)i, keyOf(i));
    for (TestEntry& e : entries) map.insert(&e);

    // Each step removes the entry returned and the one the walk would take next.
    std::set<const GWindowMapEntry*> seen;
    {
        // An iterator keeps its place while entries vanish, so the map has to move a registered
        // iterator off an entry it removes.
        GWindowMap::Iterator outer(map);
        GWindowMap::Iterator inner(map);  // a second walk registered at the same time
        while (GWindowMapEntry* e = outer.next()) {
            seen.insert(e);
            GWindowMapEntry* following = e->mapNext;
            map.remove(e);
            // This is where outer would go next; if the map did not move it on, next() would
            // return a removed entry.
            if (following) map.remove(following);
        }
        int rest = 0;
        while (inner.next()) ++rest;
        EXPECT_EQ(rest, 0);
    }
    // The ten entries leave in pairs, one returned and one removed ahead of the walk, which makes
    // five returned.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(map.first(), nullptr);

    // Window handles hash to the handle shifted right by one.
    struct HandleEntry : TestEntry {
        explicit HandleEntry(const void* handle) : TestEntry(GWindowMap::handleHash(handle), handle) {}
    } a(reinterpret_cast<const void*>(0x10040)), b(reinterpret_cast<const void*>(0x10042));
    map.insert(&a);
    map.insert(&b);
    // 0x10042 >> 1 is 0x8021, and its neighbour 0x10040 gives 0x8020, so the two handles have
    // different hashes.
    EXPECT_EQ(GWindowMap::handleHash(reinterpret_cast<const void*>(0x10042)), 0x8021u);
    EXPECT_EQ(map.lookup(reinterpret_cast<const void*>(0x10040)), &a);
    EXPECT_EQ(map.lookup(reinterpret_cast<const void*>(0x10042)), &b);
    EXPECT_EQ(map.lookup(reinterpret_cast<const void*>(0x10044)), nullptr);
    map.remove(&a);
    map.remove(&b);
}

TEST(WideText, ConversionsFollowTheCodePage) {
    // A destructor resets the code page however the test ends; a page left set would change
    // conversions in later tests.
    struct Reset {
        ~Reset() { setProcessCodePage(0); }
    } reset;
    setProcessCodePage(1252);
    WideString w = toWide("abc");
    EXPECT_EQ(w.length, 3u);
    EXPECT_EQ(w.capacity, 4u);
    EXPECT_EQ(std::wstring(w.c_str()), L"abc");
    EXPECT_EQ(std::wstring(toWide("abcdef", 3).c_str()), L"abc");
    EXPECT_EQ(toWide(nullptr).length, 0u);
    // The same byte gives another letter under page 1251 below, so the page has to be looked up at
    // each call.
    EXPECT_EQ(toWide("\xe9").c_str()[0], L'\u00e9');
    setProcessCodePage(1251);
    EXPECT_EQ(toWide("\xe9").c_str()[0], L'\u0439');

    // length counts the wide characters handed over, and including the terminator asks for a
    // terminated result. The last byte is then kept for the NUL: with page 932 and room for 4, the
    // first character takes 2 bytes, the second would leave no room for the NUL, and 3 bytes are
    // stored.
    struct Case {
        u32 codePage;
        const wchar_t* wide;
        u32 length;
        u32 size;
        u32 stored;
        std::string bytes;  // what the buffer holds afterwards (it starts as "#####")
    } cases[] = {
        {1252, L"ab", 3, 2, 2, std::string("a\0###", 5)},  // a NUL-terminated input into a buffer of 2
        {1252, L"abc", 3, 8, 3, "abc##"},                   // not terminated: no NUL is stored
        {1252, L"abc", 4, 8, 4, std::string("abc\0#", 5)},
        {1252, L"abc", 3, 0, 0, "#####"},
        {1252, L"\u4e00\u00e9", 3, 5, 3, std::string("?\xe9\0##", 5)},
        // Two bytes a character: the room is counted in bytes, and what does not fit is left out.
        {932, L"\u3042\u3044", 3, 5, 5, std::string("\x82\xa0\x82\xa2\0", 5)},
        {932, L"\u3042\u3044", 3, 4, 3, std::string("\x82\xa0\0##", 5)},
        {932, L"\u3042", 1, 2, 2, "\x82\xa0###"},
    };
    for (const Case& c : cases) {
        setProcessCodePage(c.codePage);
        // Filled with # so that bytes written past the stored count show up in the comparison.
        char buffer[8] = "#######";
        EXPECT_EQ(wideToMultibyte(c.wide, c.length, buffer, c.size), c.stored) << c.codePage << " " << c.size;
        EXPECT_EQ(std::string(buffer, 5), c.bytes) << c.codePage << " " << c.size;
    }
    // The last case left page 932 set, and the texts below are expected in 1252.
    setProcessCodePage(1252);

    GString narrow;
    stringAssignCopy(narrow, L"h\u00e9!");
    EXPECT_STREQ(narrow.c_str(), "h\xe9!");
    stringAssignCopy(narrow, L"xyz", 2);
    EXPECT_STREQ(narrow.c_str(), "xy");
    stringAssignCopy(narrow, nullptr);
    EXPECT_STREQ(narrow.c_str(), "");

    WideString a, b;
    wideFromMultibyteAssign(a, "hello", 4);
    EXPECT_EQ(std::wstring(a.c_str()), L"hell");
    wideStringCopy(b, a);
    EXPECT_EQ(std::wstring(b.c_str()), L"hell");
    // The source must survive while its own buffer is rewritten: two characters of hell from index
    // 1 give el.
    wideStringAssign(b, b.data + 1, 2);  // from its own buffer
    EXPECT_EQ(std::wstring(b.c_str()), L"el");
    wideStringAssign(a, L"a much longer text");
    EXPECT_EQ(a.length, 18u);
    WideString moved = std::move(a);
    EXPECT_EQ(std::wstring(moved.c_str()), L"a much longer text");
    EXPECT_EQ(a.data, nullptr);
}

TEST(SystemErrorText, PlatformTextModuleTableOrNumber) {
    // The wording depends on the system's language, so just the two ends are checked. The casts to
    // u8 keep letters above 127 from comparing as negative.
    GString text = systemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_GT(text.length, 0u);
    EXPECT_GT((u8)text.data[0], 32);
    EXPECT_GT((u8)text.last(), 32);  // line ends trimmed
    // 0x2FFFFFFF is 805306367 in decimal, which is reported when no text is found.
    EXPECT_STREQ(systemErrorText(0x2FFFFFFF).c_str(), "System error 805306367");
    EXPECT_STREQ(systemErrorText(0x2FFFFFFF, "no_such_module.dll").c_str(), "System error 805306367");
}

TEST(FileCopy, WithProgressAndCancel) {
    TempDir dir;
    // The extra 17 bytes make the last piece of the copy a short one.
    std::string content(3 * 1024 * 1024 + 17, 'q');
    for (size_t i = 0; i < content.size(); i += 4096) content[i] = (char)(i / 4096);
    dir.write("from.bin", content);
    dir.write("to.bin", "old");
    RecordingHandler handler;

    // Plain copy over an existing target.
    EXPECT_TRUE(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("to.bin").c_str(), nullptr, &handler));
    EXPECT_EQ(dir.read("to.bin"), content);

    // With progress: reported with the listener set aside, up to the whole size.
    RecordingHandler listener;
    CancelAtFirstReport progress;
    progress.listener = &listener;
    progress.setTotal(content.size());
    EXPECT_TRUE(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("copy.bin").c_str(), &progress, &handler));
    EXPECT_EQ(dir.read("copy.bin"), content);
    EXPECT_GT(progress.reports, 0);
    EXPECT_EQ(progress.lastDone, content.size());
    // The copy detaches the listener while it reports and has to put it back afterwards.
    EXPECT_EQ(progress.listenersSeen, 0);
    EXPECT_EQ(progress.listener, &listener);

    // Cancelled: the listener hears it once and its answer is the result. No partial target is
    // left, and a target that was there (stopped before the first chunk or in the middle) keeps its
    // bytes.
    CancelAtFirstReport cancelling;
    cancelling.cancelAt = 1;
    cancelling.listener = &listener;
    // The copy returns the listener's answer, so this cancelled copy yields true although no
    // target is written.
    listener.answer = true;
    EXPECT_TRUE(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("cancel.bin").c_str(), &cancelling,
                                     &handler));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.lastText(), "Operation was canceled");
    EXPECT_EQ(listener.lastCode(), 0);
    EXPECT_FALSE(dir.exists("cancel.bin"));
    listener.answer = false;
    dir.write("cancel.bin", "old");
    for (int at : {1, 3}) {
        CancelAtFirstReport stopping;
        stopping.cancelAt = at;
        stopping.listener = &listener;
        EXPECT_FALSE(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("cancel.bin").c_str(), &stopping,
                                          &handler));
        // Reports arrive at 0, 1 MiB and 2 MiB, so the third stands at 2 << 20 = 2097152 bytes,
        // with data already copied.
        EXPECT_EQ(stopping.lastDone, at == 1 ? 0u : 2u << 20);
        EXPECT_EQ(dir.read("cancel.bin"), "old") << at;
    }
    // With no listener to answer, a cancel gives false. It does not count as a failure, so the
    // handler is not told.
    CancelAtFirstReport noListener;
    noListener.cancelAt = 1;
    EXPECT_FALSE(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("cancel.bin").c_str(), &noListener,
                                      &handler));
    EXPECT_TRUE(handler.reports.empty());

    // A progress object that throws leaves no partial target either, and an old one as it was.
    CancelAtFirstReport throwing;
    // The second report comes after the first 1 MiB, so data has been copied when the exception
    // leaves. The count carries over: the next copy starts with report 3 and throws at once.
    throwing.throwAt = 2;
    EXPECT_THROW(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("thrown.bin").c_str(), &throwing,
                                      &handler),
                 GException);
    EXPECT_FALSE(dir.exists("thrown.bin"));
    EXPECT_THROW(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("cancel.bin").c_str(), &throwing,
                                      &handler),
                 GException);
    EXPECT_EQ(dir.read("cancel.bin"), "old");

    // A target another program holds without sharing its deletion is not replaced: reported, kept.
    HANDLE held = CreateFileA(dir.file("cancel.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(copyFileWithProgress(dir.file("from.bin").c_str(), dir.file("cancel.bin").c_str(), &progress,
                                      &handler));
    CloseHandle(held);
    EXPECT_EQ(handler.reports.size(), 1u);
    handler.reports.clear();
    // This file, from.bin, to.bin and copy.bin are the four names expected in the folder.
    EXPECT_EQ(dir.read("cancel.bin"), "old");
    // The temporary copies went with every stop and failure.
    EXPECT_EQ(dir.list().size(), 4u);

    // Any other failure reports the platform's text to the handler.
    handler.answer = true;
    EXPECT_TRUE(copyFileWithProgress(dir.file("missing.bin").c_str(), dir.file("x.bin").c_str(), &progress, &handler));
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.lastText(), systemErrorText(ERROR_FILE_NOT_FOUND).c_str());
    EXPECT_EQ(handler.lastCode(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(copyFileWithProgress(dir.file("missing.bin").c_str(), dir.file("x.bin").c_str(), nullptr, nullptr));
}

TEST(ListenerList, UnlinkFixesNeighboursAndEnds) {
    ListenerList list;
    ListenerNode nodes[4];
    for (ListenerNode& n : nodes) list.append(&n);
    // Returns the node indexes in forward order and checks that the backward links tell the same.
    // The backward walk inserts at the front, so both come out in the same order.
    auto order = [&] {
        std::vector<int> seen;
        for (ListenerNode* n = list.first; n; n = n->next) seen.push_back((int)(n - nodes));
        std::vector<int> back;
        for (ListenerNode* n = list.last; n; n = n->previous) back.insert(back.begin(), (int)(n - nodes));
        EXPECT_EQ(seen, back);
        return seen;
    };
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3}));
    // unlink takes just the node and finds the list through its owner, which is null once the node
    // is out.
    ListenerList::unlink(&nodes[1]);
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(nodes[1].owner, nullptr);
    ListenerList::unlink(&nodes[0]);
    ListenerList::unlink(&nodes[3]);
    EXPECT_EQ(order(), (std::vector<int>{2}));
    ListenerList::unlink(&nodes[3]);  // in no list: nothing happens
    EXPECT_EQ(order(), (std::vector<int>{2}));
    ListenerList other;
    other.append(&nodes[2]);  // moving to another list leaves the first one
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(other.first, &nodes[2]);
    ListenerList::unlink(&nodes[2]);
}

TEST(PathKeyedList, FindsPathsNormalisedAndIgnoringCase) {
    TempDir dir;
    dir.write("Sound.wav", "x");
    int destroyed = 0;
    {
        PathKeyedList list;
        CountedPayload* first = new CountedPayload(destroyed);
        list.set(dir.file("Sound.wav").c_str(), first);
        // No folder sub is ever made, so the .. must be resolved without it being on disk.
        // Lower-casing the whole string covers the folder names too.
        std::string variant = dir.path() + "/sub/../SOUND.WAV";
        std::transform(variant.begin(), variant.end(), variant.begin(), ::tolower);
        EXPECT_EQ(list.lookup(variant.c_str()), first);
        EXPECT_EQ(list.lookup(dir.file("other.wav").c_str()), nullptr);

        CountedPayload* second = new CountedPayload(destroyed);
        list.set(variant.c_str(), second);  // the same path: the old payload goes, the entry stays
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(list.count(), 1u);
        EXPECT_EQ(list.lookup(dir.file("Sound.wav").c_str()), second);
        // Replacing a payload by itself must not delete it first, or the entry would keep a
        // dangling pointer.
        list.set(dir.file("Sound.wav").c_str(), second);  // the payload it holds: kept
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(list.lookup(variant.c_str()), second);

        list.set(dir.file("new.wav").c_str(), new CountedPayload(destroyed));  // not on disk yet
        EXPECT_EQ(list.count(), 2u);
        EXPECT_NE(list.lookup(dir.file("NEW.wav").c_str()), nullptr);
    }
    // One payload went when it was replaced, the other two with the list.
    EXPECT_EQ(destroyed, 3);
}

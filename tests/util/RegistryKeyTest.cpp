/*
 * Exercises the CRegistryKey wrapper, its iterator and its values against a registry read from a
 * text file, then the loader of that file and the choice of the default backend. The
 * RegistryKeyTest cases go through CCountingRegistry, which passes calls on to CFixtureRegistry,
 * counts them and can answer with an error code instead. SetUp installs a fresh one, so counts
 * start at zero and a leaked key shows as a missing close. A global switch makes one nothrow
 * allocation fail, to reach the out-of-memory path.
 */
#include "util/RegistryKey.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "util/FixtureRegistry.h"

namespace fs = std::filesystem;

namespace {

// One-shot switch read by the replaced operator below. It is atomic because that operator serves
// the whole program, other threads included.
std::atomic<bool> g_failNextNothrowNew{false};

}  // namespace

// Lets a test make the next nothrow allocation fail; everything else goes
// to the ordinary allocator so that deletes still match.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_failNextNothrowNew.exchange(false)) {
        return nullptr;
    }
    // This function is noexcept, so a bad_alloc leaving it would end the program; it becomes the
    // null that nothrow callers expect.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Found from the path this source was compiled under: tests/util goes up to tests, then down into
// data/registry. The tests need the source tree to be in place at run time.
const fs::path SAMPLE =
    fs::path(__FILE__).parent_path().parent_path() / "data" / "registry" / "sample.txt";

const char* const SERIALCOMM = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The fixture registry, with counts of what the wrapper asked and answers
// it can be told to spoil.
class CCountingRegistry : public IRegistryBackend {
public:
    explicit CCountingRegistry(const std::string& fixture) : m_inner(fixture, m_errors) {}

    long OpenKey(HKEY root, const std::string& subkey, uint32_t access, HKEY* key) override {
        const long result = m_inner.OpenKey(root, subkey, access, key);
        opens += result == REGISTRY_SUCCESS;
        return result;
    }
    long CloseKey(HKEY key) override {
        ++closes;
        // The real close is done even when a bad answer is to be returned, so the inner handle
        // does not stay open.
        const long result = m_inner.CloseKey(key);
        return closeResult != REGISTRY_SUCCESS ? closeResult : result;
    }
    long QueryInfoKey(HKEY key, uint32_t* maxName, uint32_t* maxData) override {
        ++queries;
        return queryResult != REGISTRY_SUCCESS ? queryResult
                                               : m_inner.QueryInfoKey(key, maxName, maxData);
    }
    long EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameLength, uint32_t* type,
                   uint8_t* data, uint32_t* dataSize) override {
        // Failure starts at enumFailIndex, so a walk can get some values first: with 2, indexes 0
        // and 1 are answered as usual. A refusal made up here is not counted in moreData.
        if (enumResult != REGISTRY_SUCCESS && index >= enumFailIndex) {
            return enumResult;
        }
        const long result = m_inner.EnumValue(key, index, name, nameLength, type, data, dataSize);
        moreData += result == REGISTRY_MORE_DATA;
        return result;
    }

    int opens = 0;
    int closes = 0;
    int queries = 0;
    int moreData = 0;
    long closeResult = REGISTRY_SUCCESS;
    long queryResult = REGISTRY_SUCCESS;
    long enumResult = REGISTRY_SUCCESS;
    uint32_t enumFailIndex = 0;

private:
    // Must stay above m_inner: members are constructed in this order, and m_inner gets a reference
    // to this stream in its constructor.
    std::ostringstream m_errors;
    CFixtureRegistry m_inner;
};

class RegistryKeyTest : public testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<CCountingRegistry>(SAMPLE.string());
        // Taken before the move, since ownership passes to SetRegistryBackend. The pointer is good
        // until TearDown replaces the backend.
        m_registry = backend.get();
        SetRegistryBackend(std::move(backend));
    }
    void TearDown() override { SetRegistryBackend(nullptr); }

    CCountingRegistry& Counts() { return *m_registry; }

private:
    CCountingRegistry* m_registry = nullptr;
};

std::vector<CRegistryKey::Value> Walk(const CRegistryKey& key) {
    std::vector<CRegistryKey::Value> values;
    for (auto it = key.begin(); it != key.end(); ++it) {
        values.push_back(*it);
    }
    return values;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes) {
    std::vector<uint8_t> data;
    for (int b : bytes) {
        data.push_back(static_cast<uint8_t>(b));
    }
    return data;
}

// The bytes of a stored text: the characters and the terminating zero.
std::vector<uint8_t> Text(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

void ExpectRegistryError(const CRegistryException& e, uint32_t code, const std::string& message) {
    EXPECT_EQ(code, e.m_dwError);
    EXPECT_EQ(message, e.m_strMessage);
    EXPECT_STREQ("RegistryKey", e.m_pszFile);
    EXPECT_GT(e.m_nLine, 0);
}

class CTempDir {
public:
    CTempDir() {
        std::string pattern = (fs::path(testing::TempDir()) / "zvregXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~CTempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    fs::path Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is written out
        // before the path is returned. A second write under the same name replaces the first.
        std::ofstream(m_path / name) << text;
        return m_path / name;
    }

private:
    fs::path m_path;
};

}  // namespace

TEST_F(RegistryKeyTest, ValuesOfEachTypeAndTheirText) {
    struct Expected {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
        const char* text;  // null: Text() throws 87
    };
    // Of the types here only REG_SZ and REG_EXPAND_SZ give text, the latter with its %HOME% left
    // unexpanded. Text stored without a zero still reads as COM from its 3 bytes, while Data keeps
    // the bytes as stored. The count bytes, lowest first, are 0x1234abcd.
    const Expected expected[] = {
        {"text", REG_SZ, Text("say \"hi\" \\ bye"), "say \"hi\" \\ bye"},
        {"path", REG_EXPAND_SZ, Text("%HOME%\\bin"), "%HOME%\\bin"},
        {"count", REG_DWORD, Bytes({0xcd, 0xab, 0x34, 0x12}), nullptr},
        {"blob", REG_BINARY, Bytes({0x01, 0x02, 0xff}), nullptr},
        {"nothing", REG_BINARY, {}, nullptr},
        {"unterminated", REG_SZ, Bytes({'C', 'O', 'M'}), "COM"},
        {"list", REG_MULTI_SZ, Bytes({'a', 0, 'b', 0, 0}), nullptr},
        {"", REG_SZ, Text("default"), "default"},
    };
    const CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zuvo\\Types", KEY_READ);
    const std::vector<CRegistryKey::Value> values = Walk(key);
    ASSERT_EQ(std::size(expected), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Expected& e = expected[i];
        const CRegistryKey::Value& v = values[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, v.Name());
        EXPECT_EQ(e.type, v.Type());
        EXPECT_EQ(e.data, v.Data());
        EXPECT_EQ(e.data.size(), v.Size());
        if (e.text) {
            EXPECT_EQ(e.text, v.Text());
            EXPECT_EQ(e.text, std::string(v));
        } else {
            try {
                (void)v.Text();
                ADD_FAILURE() << "text of a non-text value";
            } catch (const CRegistryException& error) {
                ExpectRegistryError(error, 87, "CRegistryKey::Value::operator LPCTSTR()");
            }
        }
    }
}

TEST_F(RegistryKeyTest, KeyWithoutValuesBeginsAtItsEnd) {
    {
        const CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zuvo\\Empty", KEY_READ);
        EXPECT_TRUE(key.begin() == key.end());
        EXPECT_TRUE(Walk(key).empty());
    }
    // The inner block has ended, so the key and the iterators are gone, and together they closed
    // the handle once.
    EXPECT_EQ(1, Counts().closes);
}

// The fixture enlarges the second value after its size was asked for. The iterator must notice the
// refusal, ask for the sizes again and repeat the same index, or the value would be lost or cut
// short.
TEST_F(RegistryKeyTest, ValueThatGrowsAfterSizingIsReadWhole) {
    const CRegistryKey key(HKEY_LOCAL_MACHINE, "software\\zuvo\\GROWING", KEY_READ);
    const std::vector<CRegistryKey::Value> values = Walk(key);
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ("COM1", values[0].Text());
    EXPECT_EQ("grows", values[1].Name());
    EXPECT_EQ("COM3333333333", values[1].Text());
    EXPECT_EQ(Text("COM3333333333"), values[1].Data());
    EXPECT_EQ(Bytes({7, 0, 0, 0}), values[2].Data());
    // The first read was refused once and the sizes asked for again.
    EXPECT_EQ(1, Counts().moreData);
    EXPECT_EQ(2, Counts().queries);
}

TEST_F(RegistryKeyTest, MissingOrMisspelledSubkeyThrowsNotFound) {
    // The list covers a key that is just a part of longer paths, and a leading, a doubled and a
    // trailing backslash; none of them is tidied up into an existing name. The last line shows
    // that case alone makes no difference.
    for (const char* subkey :
         {"SOFTWARE\\Zuvo\\Missing", "SOFTWARE\\Zuvo", "\\HARDWARE\\DEVICEMAP\\SERIALCOMM",
          "HARDWARE\\\\DEVICEMAP\\SERIALCOMM", "HARDWARE\\DEVICEMAP\\SERIALCOMM\\", ""}) {
        SCOPED_TRACE(subkey);
        try {
            CRegistryKey key(HKEY_LOCAL_MACHINE, subkey, KEY_ALL_ACCESS);
            ADD_FAILURE() << "opened";
        } catch (const CRegistryException& error) {
            ExpectRegistryError(error, REGISTRY_FILE_NOT_FOUND,
                                "CRegistryKey::CRegistryKey(HKEY hKey ...)");
        }
    }
    EXPECT_EQ(0, Counts().opens);
    EXPECT_EQ(0, Counts().closes);
    EXPECT_NO_THROW(CRegistryKey(HKEY_LOCAL_MACHINE, "hardware\\DeviceMap\\serialCOMM", KEY_READ));
}

TEST_F(RegistryKeyTest, CopiesAndIteratorsKeepTheKeyOpenUntilTheLastIsGone) {
    // The optionals let the test end each holder's life at a chosen point. There are two opens up
    // to the first check, SERIALCOMM and the empty key; the copy adds a holder, not an open.
    std::optional<CRegistryKey> original(std::in_place, HKEY_LOCAL_MACHINE, SERIALCOMM,
                                         KEY_ALL_ACCESS);
    std::optional<CRegistryKey> copy(*original);
    std::optional<CRegistryKey> assigned(std::in_place, HKEY_LOCAL_MACHINE, "SOFTWARE\\Zuvo\\Empty",
                                         KEY_READ);
    *assigned = *copy;  // lets go of the empty key
    EXPECT_EQ(1, Counts().closes);
    *assigned = *assigned;

    std::optional<CRegistryKey::ValueIterator> it(copy->begin());
    CRegistryKey::ValueIterator second = *it;
    EXPECT_TRUE(second == *it);
    ++second;
    EXPECT_FALSE(second == *it);
    EXPECT_EQ("COM1", (**it).Text());
    EXPECT_EQ("COM2", (*second).Text());
    {
        // Another open of the same key is another key.
        const CRegistryKey other(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_READ);
        EXPECT_FALSE(other.begin() == copy->begin());
        // End iterators compare equal even when they come from different opens, while the begin
        // iterators above do not.
        EXPECT_TRUE(other.end() == copy->end());
    }
    EXPECT_EQ(2, Counts().closes);

    original.reset();
    copy.reset();
    assigned.reset();
    // Becoming an end iterator gives up its hold, so the one inside the optional is now the last
    // holder.
    second = CRegistryKey::ValueIterator();
    EXPECT_EQ(2, Counts().closes);
    // The last holder is an iterator: walking it past the last value closes.
    ++*it;
    ++*it;
    EXPECT_EQ("PortCount", (**it).Name());
    EXPECT_EQ(2, Counts().closes);
    ++*it;
    EXPECT_TRUE(*it == CRegistryKey::ValueIterator());
    // Reaching the end releases at once, without waiting for the destructor. The further step and
    // the reset must not release a second time.
    EXPECT_EQ(3, Counts().closes);
    ++*it;  // end stays end
    it.reset();
    EXPECT_EQ(3, Counts().closes);
    EXPECT_EQ(Counts().opens, Counts().closes);
}

TEST_F(RegistryKeyTest, FailuresDuringTheWalkThrowAndLeakNothing) {
    struct Case {
        long queryResult;
        long enumResult;
        uint32_t enumFailIndex;
        uint32_t code;
        const char* message;
    };
    // In the first case sizing fails, so no iterator comes to be; then reading fails at the first
    // and at the second value. In the last case the refusal comes back however often the sizes are
    // asked for, and the walk must end with 234 instead of repeating for ever.
    const Case cases[] = {
        {REGISTRY_ACCESS_DENIED, 0, 0, 5, "CRegistryKey::ValueIterator::ValueIterator()"},
        {0, REGISTRY_ACCESS_DENIED, 0, 5, "CRegistryKey::ValueIterator::GetValueInfo()"},
        {0, REGISTRY_ACCESS_DENIED, 1, 5, "CRegistryKey::ValueIterator::GetValueInfo()"},
        // Asks for more although the key's sizes say the buffers suffice.
        {0, REGISTRY_MORE_DATA, 2, 234, "CRegistryKey::ValueIterator::GetValueInfo()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " at " + std::to_string(c.enumFailIndex));
        // Closes start again for each case, but opens keep running, so at the end they equal the
        // number of cases.
        Counts().closes = 0;
        {
            const CRegistryKey key(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_READ);
            Counts().queryResult = c.queryResult;
            Counts().enumResult = c.enumResult;
            Counts().enumFailIndex = c.enumFailIndex;
            try {
                Walk(key);
                ADD_FAILURE() << "walked";
            } catch (const CRegistryException& error) {
                ExpectRegistryError(error, c.code, c.message);
            }
            Counts().queryResult = Counts().enumResult = REGISTRY_SUCCESS;
        }
        // The exception has unwound the walk and the block has ended, so a hold kept by a
        // half-built iterator would show here as 0 closes.
        EXPECT_EQ(1, Counts().closes);
    }
    EXPECT_EQ(Counts().opens, static_cast<int>(std::size(cases)));
}

TEST_F(RegistryKeyTest, ClosingNeverThrows) {
    Counts().closeResult = REGISTRY_INVALID_PARAMETER;
    EXPECT_NO_THROW({ CRegistryKey key(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_READ); });
    EXPECT_EQ(1, Counts().closes);

    class CThrowingClose : public CCountedRegKey {
    public:
        // The null handle is not used, as Close is overridden. The counter lives outside because
        // it is read after the last Release, when the object may be gone.
        explicit CThrowingClose(int& closes) : CCountedRegKey(nullptr), m_closes(closes) {}

    protected:
        void Close() override {
            ++m_closes;
            throw std::runtime_error("close failed");
        }

    private:
        int& m_closes;
    };
    int closes = 0;
    // A new object already counts its creator as a holder: AddRef makes 2, the first Release 1,
    // and the second 0, which calls Close. The exception from Close must stop inside Release.
    CCountedRegKey* key = new CThrowingClose(closes);
    key->AddRef();
    key->Release();
    EXPECT_EQ(0, closes);
    EXPECT_NO_THROW(key->Release());
    EXPECT_EQ(1, closes);
}

TEST_F(RegistryKeyTest, FailedAllocationClosesTheOpenedKey) {
    g_failNextNothrowNew = true;
    try {
        CRegistryKey key(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_READ);
        ADD_FAILURE() << "opened";
    } catch (const CRegistryException& error) {
        ExpectRegistryError(error, REGISTRY_NOT_ENOUGH_MEMORY, "CRegistryKey::NewCCountedRegKey()");
    }
    // The switch is off again, so the failure was really used up. The key had been opened by then
    // and must not be left open.
    EXPECT_FALSE(g_failNextNothrowNew);
    EXPECT_EQ(1, Counts().opens);
    EXPECT_EQ(1, Counts().closes);
}

TEST(FixtureRegistry, MalformedFixtureLeavesTheRegistryEmpty) {
    struct Case {
        const char* text;
        int line;
    };
    const std::string good = "[HKEY_LOCAL_MACHINE\\Good]\n\"v\"=sz:\"COM1\"\n";  // lines 1-2
    const Case cases[] = {
        {"[HKEY_CURRENT_USER\\Software]", 3},
        {"[HKEY_LOCAL_MACHINE]", 3},
        {"[HKEY_LOCAL_MACHINE\\A\\\\B]", 3},
        {"[HKEY_LOCAL_MACHINE\\A", 3},
        {"[hkey_local_machine\\GOOD]", 3},
        {"\"a\"=sz:\"unterminated", 3},
        {"\"a\"=sz:\"bad \\q escape\"", 3},
        {"\"a\" sz:\"x\"", 3},
        {"\"a\"=word:1", 3},
        {"\"a\"=SZ:\"x\"", 3},
        {"\"a\"=dword:123456789", 3},
        {"\"a\"=dword:", 3},
        {"\"a\"=hex:01,", 3},
        {"\"a\"=hex:012", 3},
        {"\"a\"=hex(1:41", 3},
        {"\"a\"=dword:1 grow:2", 3},
        {"\"a\"=sz:\"long\" grow:\"ab\"", 3},
        {"\"a\"=sz:\"x\" junk", 3},
        {"\"a\"=sz:\"x\" grow:\"xyz\" junk", 3},
        {"; fine\n\"V\"=sz:\"again\"", 4},
        {"\njunk line", 4},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path path = dir.Write("bad.txt", good + c.text + "\n");
        std::ostringstream errors;
        CFixtureRegistry registry(path.string(), errors);
        EXPECT_NE(std::string::npos,
                  registry.LoadError().find(path.string() + ":" + std::to_string(c.line) + ": "))
            << registry.LoadError();
        EXPECT_EQ(registry.LoadError() + "\n", errors.str());
        HKEY key = nullptr;
        // One bad line voids the whole file: the good section before it is not there either.
        EXPECT_EQ(REGISTRY_FILE_NOT_FOUND,
                  registry.OpenKey(HKEY_LOCAL_MACHINE, "Good", KEY_READ, &key));
    }

    // A value needs a section above it.
    const fs::path orphan = dir.Write("orphan.txt", "\"v\"=sz:\"COM1\"\n" + good);
    std::ostringstream errors;
    EXPECT_NE(std::string::npos,
              CFixtureRegistry(orphan.string(), errors).LoadError().find(":1: "));

    // Neither a missing file nor a folder can be read.
    for (const fs::path& unreadable : {dir.Path() / "missing.txt", dir.Path()}) {
        std::ostringstream out;
        const CFixtureRegistry registry(unreadable.string(), out);
        EXPECT_NE(std::string::npos, out.str().find(unreadable.string() + ": cannot be read"))
            << out.str();
    }
}

TEST(FixtureRegistry, SampleLoadsWithoutComplaint) {
    std::ostringstream errors;
    CFixtureRegistry registry(SAMPLE.string(), errors);
    EXPECT_EQ("", registry.LoadError());
    EXPECT_EQ("", errors.str());
    HKEY key = nullptr;
    ASSERT_EQ(REGISTRY_SUCCESS,
              registry.OpenKey(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_ALL_ACCESS, &key));
    // A key opens relative to an open one too; the root has no values.
    HKEY same = nullptr;
    EXPECT_EQ(REGISTRY_SUCCESS, registry.OpenKey(key, "", KEY_READ, &same));
    EXPECT_EQ(REGISTRY_SUCCESS, registry.CloseKey(same));
    EXPECT_EQ(REGISTRY_SUCCESS, registry.CloseKey(key));
    EXPECT_EQ(REGISTRY_INVALID_PARAMETER, registry.CloseKey(key));
}

TEST(RegistryBackend, DefaultFollowsTheFixtureVariable) {
    const char* const TYPES = "SOFTWARE\\Zuvo\\Types";
    ASSERT_EQ(0, setenv("ZV_REGISTRY_FIXTURE", SAMPLE.c_str(), 1));
    // A null backend means that the default is chosen anew, so this call has to follow each change
    // of the variable for it to take effect.
    SetRegistryBackend(nullptr);
    EXPECT_NO_THROW(CRegistryKey(HKEY_LOCAL_MACHINE, TYPES, KEY_READ));

    ASSERT_EQ(0, unsetenv("ZV_REGISTRY_FIXTURE"));
    SetRegistryBackend(nullptr);
    EXPECT_THROW(CRegistryKey(HKEY_LOCAL_MACHINE, TYPES, KEY_READ), CRegistryException);
    // Without the variable the default still has the serial port key, but not the sample's Types
    // key.
    EXPECT_NO_THROW(CRegistryKey(HKEY_LOCAL_MACHINE, SERIALCOMM, KEY_ALL_ACCESS));
    SetRegistryBackend(nullptr);
}

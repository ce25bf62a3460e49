/*
 * Supplies test implementations for the var and file tags: a reporter that records messages, a
 * clock set through a field, and an in-memory file set that counts cache clears. CVarFixture ties
 * a fresh store, settings and a seeded random source into a CVarTagContext, and each test attaches
 * further subsystems before calling run.
 */
#pragma once
// Stand-ins for the engine subsystems the var and file tags ask.
#include "fs/file_context.h"
#include "base/dynamic_variables.h"
#include "vars/var_tag.h"

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velnora::test {

class CRecordingReporter : public ITagReport {
public:
    void report(LEVEL level, std::string_view message) override { messages.emplace_back(level, message); }
    std::vector<std::pair<LEVEL, std::string>> messages;
};

class CFixedClock : public IVarClock {
public:
    int64_t unixTime() override { return now; }
    // UTC stands in for the local zone.
    CCalendarTime localTime(int64_t seconds) override
    {
        // Floor division keeps the time of day non-negative: seconds -1 gives days -1 and rest
        // 86399, which is 23:59:59.
        const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
        const int64_t rest = seconds - days * 86400;
        // Civil-from-days (proleptic Gregorian).
        const int64_t z = days + 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        CCalendarTime t;
        t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
        t.hour = static_cast<int>(rest / 3600);
        t.minute = static_cast<int>(rest / 60 % 60);
        t.second = static_cast<int>(rest % 60);
        return t;
    }
    int64_t now = 0;
};

class CMemoryGameFiles : public IGameFiles {
public:
    class CReader : public IGameFile {
    public:
        explicit CReader(std::string bytes) : m_bytes(std::move(bytes)) {}
        size_t read(void* buffer, size_t length) override
        {
            // Once m_pos reaches the end, n is 0, so later reads return 0 without copying.
            const size_t n = std::min(length, m_bytes.size() - m_pos);
            std::memcpy(buffer, m_bytes.data() + m_pos, n);
            m_pos += n;
            return n;
        }

    private:
        std::string m_bytes;
        size_t m_pos = 0;
    };
    std::unique_ptr<IGameFile> open(std::string_view name) override
    {
        auto it = files.find(std::string(name));
        return it == files.end() ? nullptr : std::make_unique<CReader>(it->second);
    }
    void clearCaches() override { ++cleared; }
    std::map<std::string, std::string> files;
    int cleared = 0;
};

// A context over a fresh store; subsystems are attached by each test.
struct CVarFixture {
    // context is declared last, so every member it refers to is constructed before it.
    explicit CVarFixture(ENCODING encoding = ENCODING_UTF8)
        : variables(encoding), context{variables, reporter, settings, random, std::make_shared<CFileContext>()}
    {
        variables.addQuote('\'');
    }
    // Each call builds a new var block from the parameters and runs it against the same context,
    // so the store keeps results across calls.
    void run(CScriptBlock::PARAMS parameters) { varTag(CScriptBlock("var", std::move(parameters), 1), context); }

    CVelnoraVariables variables;
    CRecordingReporter reporter;
    CDynamicVariables settings;
    // A fixed seed makes the random draws repeat from run to run.
    std::mt19937 random{12345};
    CVarTagContext context;
};

} // namespace velnora::test

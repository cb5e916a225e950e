// Texts from calls that fill a caller's buffer: a long answer is read whole by growing the buffer,
// as the power manager's device database needs for a device name longer than the first buffer.
#include "platform/buffer_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A device database as DevicePowerEnumDevices shows it: an answer that does not fit fails; asked
// without a buffer, it tells the size (text and its NUL) of an entry that exists.
struct FakeDatabase {
    std::vector<std::u16string> names;
    bool sizeInFailedCall = false; // also leaves the size needed in a failed call's size
    uint32_t extraEachTime = 0;    // the entry grows between calls (the list changed)
    int calls = 0;

    plat::BufferQuery Entry(size_t index) {
        return [this, index](uint8_t* buffer, uint32_t& sizeBytes) {
            ++calls;
            if (index >= names.size())
                return false;
            std::u16string& name = names[index];
            const auto needed = static_cast<uint32_t>((name.size() + 1) * 2);
            if (buffer == nullptr) {
                sizeBytes = needed;
                name.append(extraEachTime, u'x');
                return true;
            }
            if (sizeBytes < needed) {
                if (sizeInFailedCall)
                    sizeBytes = needed;
                return false;
            }
            for (size_t i = 0; i <= name.size(); ++i) {
                const char16_t unit = i < name.size() ? name[i] : u'\0';
                buffer[2 * i] = static_cast<uint8_t>(unit & 0xFF);
                buffer[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
            }
            sizeBytes = needed;
            return true;
        };
    }
};

std::wstring Wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

constexpr uint32_t kFirst = 520; // 260 units, the updater's first buffer
constexpr uint32_t kMax = 64 * 1024;

TEST(BufferQuery, ReadsShortAndLongAnswersWhole) {
    const std::u16string longName(700, u'T'); // 1402 bytes with its NUL
    for (const bool sizeInFailedCall : {false, true}) {
        FakeDatabase db{{u"Thunderbolt(TM) Controller - 15EB", longName, u"PCI Express Root Port"}};
        db.sizeInFailedCall = sizeInFailedCall;
        std::vector<std::wstring> listed;
        for (size_t i = 0;; ++i) {
            const auto name = plat::QueryWideText(db.Entry(i), kFirst, kMax);
            if (!name)
                break;
            listed.push_back(*name);
        }
        // Before, the long name ended the list: the root port after it was never seen.
        EXPECT_EQ(listed, (std::vector<std::wstring>{L"Thunderbolt(TM) Controller - 15EB", Wide(longName),
                                                     L"PCI Express Root Port"}))
            << sizeInFailedCall;
    }
}

TEST(BufferQuery, TextsOfExactlyTheFirstBufferAndOfOneUnitMore) {
    for (const size_t units : {size_t{259}, size_t{260}, size_t{261}}) {
        FakeDatabase db{{std::u16string(units, u'a')}};
        const auto name = plat::QueryWideText(db.Entry(0), kFirst, kMax);
        ASSERT_TRUE(name) << units;
        EXPECT_EQ(name->size(), units);
    }
}

TEST(BufferQuery, GivesUpWhereTheAnswerIsNotThere) {
    FakeDatabase db{{u"one"}};
    EXPECT_FALSE(plat::QueryWideText(db.Entry(1), kFirst, kMax)); // past the end of the list

    FakeDatabase huge{{std::u16string(40000, u'h')}}; // 80 002 bytes: more than the limit
    EXPECT_FALSE(plat::QueryWideText(huge.Entry(0), kFirst, kMax));

    // An entry that grows at every size query is asked a few times, not for ever.
    FakeDatabase growing{{std::u16string(300, u'g')}};
    growing.extraEachTime = 300;
    EXPECT_FALSE(plat::QueryWideText(growing.Entry(0), kFirst, kMax));
    EXPECT_LE(growing.calls, 8);
}

TEST(BufferQuery, AFailingCallThatAsksForNoMoreRoomEndsTheList) {
    // The call fails with a buffer that is large enough by its own size answer: a real failure.
    int calls = 0;
    const plat::BufferQuery failing = [&](uint8_t*, uint32_t& sizeBytes) {
        ++calls;
        sizeBytes = 8;
        return false;
    };
    EXPECT_FALSE(plat::QueryWideText(failing, kFirst, kMax));
    EXPECT_EQ(calls, 2);
}

} // namespace

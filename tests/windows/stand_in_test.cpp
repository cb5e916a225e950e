// The stand-in DLLs of the Windows PC under Wine (sim/wine/) held to the documented contracts of the
// calls they stand in for, on a simulated PC: the size protocols, the documented misuse, the
// scheme's written and effective values, the faults. scripts/test-windows.sh makes the PC and names
// it (ZENTOR_SIM_ROOT); without it the tests are skipped. The DLLs are loaded by path under names
// of their own, so that Wine's builtin DLLs of the same names stay out of the way.
#include "platform/profile_text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/state_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>
#include <winsock2.h>
// After winsock2.h and windows.h, which they need.
#include <cfgmgr32.h>
#include <iphlpapi.h>
#include <windows.h>

namespace {

// Device instance ID that the configuration manager test locates. The test lowercases a copy first
// to show the lookup ignores letter case. The Device.103 section of the machine file records the
// device's Enabled value.
const wchar_t kLan[] = L"USB\\VID_2F7A&PID_3082\\8CAE4CD15207";
// The test expects PowerGetActiveScheme to report this scheme on the freshly made PC, and every
// read, write and apply names it.
const GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
// Subgroup of the setting below; the power calls always take the two together.
const GUID kUsbSubgroup = {0x2a737441, 0x1930, 0x4402, {0x8d, 0x77, 0xb2, 0xbe, 0xbb, 0xa3, 0x08, 0xa3}};
const GUID kSelectiveSuspend = {0x48e6b7a6, 0x50f5, 0x4782, {0xa5, 0xd4, 0x53, 0xbb, 0x8f, 0x07, 0xe2, 0x26}};
// Machine file key for the AC value of that setting: the subgroup GUID, then the setting GUID,
// each in lowercase braces, joined by a dot, with ".AC" after them. The Power section holds the
// written value under this key and the PowerInEffect section holds the effective one.
const wchar_t kSuspendKey[] =
    L"{2a737441-1930-4402-8d77-b2bebba308a3}.{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}.AC";

// A stand-in DLL of bin/winepc, copied beside this program as "stand_in_<name>.dll" and loaded.
class StandIn {
  public:
    // Copies bin's winepc\<name>.dll beside the test program as stand_in_<name>.dll, then loads
    // that copy by its full path, so Wine's builtin DLL of the same name is never picked instead.
    // CopyFileW with FALSE overwrites a copy left by an earlier test. If the copy or the load
    // fails, module_ stays null; every test asserts Loaded() before going on.
    explicit StandIn(const std::wstring& name) {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring folder(self);
        // Keeps everything up to and including the last backslash. With no backslash, npos + 1
        // wraps to 0 and the folder becomes empty.
        folder.resize(folder.find_last_of(L'\\') + 1);
        const std::wstring copy = folder + L"stand_in_" + name + L".dll";
        ::CopyFileW((folder + L"winepc\\" + name + L".dll").c_str(), copy.c_str(), FALSE);
        module_ = ::LoadLibraryW(copy.c_str());
    }
    // Frees only a module that was actually loaded.
    ~StandIn() {
        if (module_)
            ::FreeLibrary(module_);
    }
    // Not copyable, so one loaded module is never freed twice.
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    bool Loaded() const { return module_ != nullptr; }
    // GetProcAddress returns a generic FARPROC, so it is cast through void* to the exact signature
    // the caller names. A missing export comes back null, and every test checks all its pointers
    // before calling any of them.
    template <typename Fn> Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
    }

  private:
    HMODULE module_ = nullptr;
};

class StandInContract : public ::testing::Test {
  protected:
    // Tests are skipped, not failed, when ZENTOR_SIM_ROOT is unset or empty. The static text is
    // read only by the first test that gets this far, so it holds the machine file before any test
    // has edited it. Each later SetUp writes it back, which undoes the faults and values earlier
    // tests left behind.
    void SetUp() override {
        const char* root = std::getenv("ZENTOR_SIM_ROOT");
        if (!root || !*root)
            GTEST_SKIP() << "no simulated PC (ZENTOR_SIM_ROOT; scripts/test-windows.sh makes one)";
        // Every test starts from the PC as it was made.
        static const std::wstring pristine = plat::sim::MachineText();
        ASSERT_FALSE(pristine.empty());
        SetMachine([](std::wstring& text) {
            text = pristine;
            return true;
        });
    }
    // EditStateFile hands the whole machine text to the edit function. A failure fails the test,
    // although the ASSERT returns only from this helper, not from the test.
    static void SetMachine(const std::function<bool(std::wstring&)>& edit) {
        ASSERT_TRUE(plat::sim::EditStateFile(plat::sim::MachineIni(), edit));
    }
    static void SetFault(const std::wstring& key, const std::wstring& value) {
        SetMachine([&](std::wstring& text) {
            text = plat::ProfileWrite(text, L"Faults", key, value);
            return true;
        });
    }
    // Reads the machine file afresh on each call. A missing section or key gives an empty string,
    // which never equals an expected "0" or "1".
    static std::wstring Machine(const std::wstring& section, const std::wstring& key) {
        return plat::ProfileLookup(plat::sim::MachineText(), section, key).value_or(L"");
    }
};

using EnumFn = BOOLEAN(WINAPI*)(ULONG, ULONG, ULONG, PBYTE, PULONG);
using OpenFn = BOOLEAN(WINAPI*)(ULONG);
using CloseFn = BOOLEAN(WINAPI*)();

TEST_F(StandInContract, DevicePowerEnumDevicesTellsTheSizeAndFailsABufferTooSmall) {
    const StandIn dll(L"powrprof");
    ASSERT_TRUE(dll.Loaded());
    const auto open = dll.Get<OpenFn>("DevicePowerOpen");
    const auto enumDevices = dll.Get<EnumFn>("DevicePowerEnumDevices");
    const auto close = dll.Get<CloseFn>("DevicePowerClose");
    ASSERT_TRUE(open && enumDevices && close);
    ULONG size = 0;
    // Every query must fail until DevicePowerOpen has been called.
    EXPECT_FALSE(enumDevices(0, 0, 0, nullptr, &size)) << "a query before the open";
    ASSERT_TRUE(open(0));

    // "Thunderbolt(TM) Controller - 15EB", the second device: its size without a buffer, then the
    // same size refused one byte short, then read.
    const std::wstring name = L"Thunderbolt(TM) Controller - 15EB";
    // Size in bytes, terminating null included. The name has 33 characters, so (33 + 1) * 2 = 68
    // bytes with Windows' 2-byte wchar_t.
    const ULONG needed = static_cast<ULONG>((name.size() + 1) * sizeof(wchar_t));
    size = 0;
    // With no buffer and a size of 0, the call succeeds and only reports the size the name needs.
    EXPECT_TRUE(enumDevices(1, 0, 0, nullptr, &size));
    EXPECT_EQ(size, needed);
    // Sixteen spare bytes, all filled with 0xCC, so any write into a refused buffer would show.
    std::vector<BYTE> buffer(needed + 16, 0xCC);
    // One byte short (67 of 68): the call must fail but still report 68.
    size = needed - 1;
    EXPECT_FALSE(enumDevices(1, 0, 0, buffer.data(), &size));
    EXPECT_EQ(size, needed);
    EXPECT_EQ(buffer[0], 0xCC) << "a refused buffer is left alone";
    size = static_cast<ULONG>(buffer.size());
    ASSERT_TRUE(enumDevices(1, 0, 0, buffer.data(), &size));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(buffer.data())), name);
    // DEVICEPOWER_HARDWAREID: the hardware ID instead of the name (longer than the buffer above).
    buffer.assign(512, 0);
    size = static_cast<ULONG>(buffer.size());
    // The hardware ID is 44 characters, or 90 bytes with its null, more than the 84-byte buffer
    // above, hence a fresh 512-byte one.
    ASSERT_TRUE(enumDevices(1, 0x80000000, 0, buffer.data(), &size));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(buffer.data())),
              L"PCI\\VEN_8086&DEV_15EB&SUBSYS_85DA103C&REV_06");
    // Past the last device, and without a size, the call fails.
    size = static_cast<ULONG>(buffer.size());
    // Index 1 is the second device; index 3 lies past the last one on the made PC. A null size
    // pointer fails even with a valid index.
    EXPECT_FALSE(enumDevices(3, 0, 0, buffer.data(), &size));
    EXPECT_FALSE(enumDevices(0, 0, 0, buffer.data(), nullptr));
    // Close matches the open above; a second close has nothing open and must fail.
    EXPECT_TRUE(close());
    EXPECT_FALSE(close()) << "closed twice";

    // Set after the close, so only the next open meets the fault.
    SetFault(L"DevicePowerOpen", L"fail");
    EXPECT_FALSE(open(0));
}

TEST_F(StandInContract, AWrittenSettingTakesEffectOnlyWhenTheSchemeIsApplied) {
    const StandIn dll(L"powrprof");
    ASSERT_TRUE(dll.Loaded());
    const auto getActive = dll.Get<DWORD(WINAPI*)(HKEY, GUID**)>("PowerGetActiveScheme");
    const auto read = dll.Get<DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, LPDWORD)>(
        "PowerReadACValueIndex");
    const auto write =
        dll.Get<DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, DWORD)>("PowerWriteACValueIndex");
    const auto apply = dll.Get<DWORD(WINAPI*)(HKEY, const GUID*)>("PowerSetActiveScheme");
    ASSERT_TRUE(getActive && read && write && apply);

    GUID* active = nullptr;
    ASSERT_EQ(getActive(nullptr, &active), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(IsEqualGUID(*active, kBalanced));
    EXPECT_EQ(::LocalFree(active), nullptr) << "the GUID is the caller's to free with LocalFree";

    EXPECT_EQ(write(nullptr, &kBalanced, &kUsbSubgroup, &kSelectiveSuspend, 0),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Pre-set to 7, so a read that wrote nothing would show.
    DWORD value = 7;
    ASSERT_EQ(read(nullptr, &kBalanced, &kUsbSubgroup, &kSelectiveSuspend, &value),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 0u) << "the written value reads back";
    // The made PC has the setting in effect as 1; the write alone must not change that.
    EXPECT_EQ(Machine(L"PowerInEffect", kSuspendKey), L"1") << "not in effect before the apply";
    ASSERT_EQ(apply(nullptr, &kBalanced), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Machine(L"PowerInEffect", kSuspendKey), L"0");

    // Documented misuse and faults: a root key (reserved, must be NULL), a missing GUID, a write
    // and an apply that fail change nothing.
    const HKEY notNull = HKEY_CURRENT_USER;
    // The reserved root key argument must be NULL; any other key is refused.
    EXPECT_NE(read(notNull, &kBalanced, &kUsbSubgroup, &kSelectiveSuspend, &value),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(read(nullptr, &kBalanced, &kUsbSubgroup, nullptr, &value), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(apply(nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    // A null output pointer is refused.
    EXPECT_NE(getActive(nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    // The failing write must leave the written value at the 0 stored above.
    SetFault(L"PowerWriteAC", L"fail");
    EXPECT_NE(write(nullptr, &kBalanced, &kUsbSubgroup, &kSelectiveSuspend, 1),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Machine(L"Power", kSuspendKey), L"0");
    // The fault is set to an empty value, and the next write is expected to succeed; then only the
    // apply fails.
    SetFault(L"PowerWriteAC", L"");
    SetFault(L"PowerSetActiveScheme", L"fail");
    EXPECT_EQ(write(nullptr, &kBalanced, &kUsbSubgroup, &kSelectiveSuspend, 1),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(apply(nullptr, &kBalanced), static_cast<DWORD>(ERROR_SUCCESS));
    // The written 1 does not reach the effective value, because the apply failed.
    EXPECT_EQ(Machine(L"PowerInEffect", kSuspendKey), L"0");
}

TEST_F(StandInContract, ConfigurationManagerSwitchesTheDevicesOfThePc) {
    const StandIn dll(L"cfgmgr32");
    ASSERT_TRUE(dll.Loaded());
    const auto locate = dll.Get<CONFIGRET(WINAPI*)(PDEVINST, DEVINSTID_W, ULONG)>("CM_Locate_DevNodeW");
    const auto disable = dll.Get<CONFIGRET(WINAPI*)(DEVINST, ULONG)>("CM_Disable_DevNode");
    const auto enable = dll.Get<CONFIGRET(WINAPI*)(DEVINST, ULONG)>("CM_Enable_DevNode");
    const auto reenumerate = dll.Get<CONFIGRET(WINAPI*)(DEVINST, ULONG)>("CM_Reenumerate_DevNode");
    ASSERT_TRUE(locate && disable && enable && reenumerate);

    std::wstring lower(kLan);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    DEVINST node = 0;
    // CM_Locate_DevNodeW takes a non-const device ID, hence the writable lowercase copy.
    ASSERT_EQ(locate(&node, lower.data(), CM_LOCATE_DEVNODE_NORMAL), CR_SUCCESS) << "any letter case";
    EXPECT_EQ(disable(node, CM_DISABLE_UI_NOT_OK), CR_SUCCESS);
    // Disabling and enabling show up as the device's Enabled value in the machine file.
    EXPECT_EQ(Machine(L"Device.103", L"Enabled"), L"0");
    EXPECT_EQ(enable(node, 0), CR_SUCCESS);
    EXPECT_EQ(Machine(L"Device.103", L"Enabled"), L"1");
    DEVINST root = 0;
    // A null device ID gives the root node, the usual target of a re-enumeration.
    ASSERT_EQ(locate(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL), CR_SUCCESS) << "NULL locates the root";
    EXPECT_EQ(reenumerate(root, CM_REENUMERATE_NORMAL), CR_SUCCESS);

    // Documented misuse.
    EXPECT_EQ(locate(nullptr, lower.data(), 0), CR_INVALID_POINTER);
    DEVINST unused = 0;
    EXPECT_EQ(locate(&unused, lower.data(), 0x80000000), CR_INVALID_FLAG);
    EXPECT_EQ(enable(node, 1), CR_INVALID_FLAG);
    EXPECT_EQ(disable(node, 0x100), CR_INVALID_FLAG);
    EXPECT_EQ(disable(12345, 0), CR_INVALID_DEVNODE);
    wchar_t missing[] = L"USB\\VID_0000&PID_0000\\NOPE";
    EXPECT_EQ(locate(&unused, missing, 0), CR_NO_SUCH_DEVNODE);

    // A vetoed disable leaves the device on.
    SetFault(L"DisableDevNode", L"veto");
    EXPECT_EQ(disable(node, CM_DISABLE_UI_NOT_OK), CR_REMOVE_VETOED);
    EXPECT_EQ(Machine(L"Device.103", L"Enabled"), L"1");
}

TEST_F(StandInContract, GetAdaptersInfoFollowsTheTwoCallContract) {
    const StandIn dll(L"iphlpapi");
    ASSERT_TRUE(dll.Loaded());
    const auto getAdapters = dll.Get<ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG)>("GetAdaptersInfo");
    ASSERT_TRUE(getAdapters);
    // Both pointers null is a parameter error, not a size query.
    EXPECT_EQ(getAdapters(nullptr, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    ULONG size = 0;
    // A null buffer with size 0 is the first call of the two-call contract. It reports overflow
    // and writes the size of two adapter entries.
    ASSERT_EQ(getAdapters(nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    ASSERT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO)) << "the PC's own adapter and the dock's";
    std::vector<BYTE> buffer(size);
    auto* list = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    // One byte short (size - 1) still overflows and gets the full size back in the same variable.
    ULONG small = size - 1;
    EXPECT_EQ(getAdapters(list, &small), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(small, size);
    ASSERT_EQ(getAdapters(list, &size), static_cast<ULONG>(ERROR_SUCCESS));
    // The entries are chained through Next inside the caller's buffer: the first is the PC's own
    // adapter, the second the dock's, and the second ends the list.
    ASSERT_NE(list->Next, nullptr);
    EXPECT_EQ(list->Next->Next, nullptr);
    EXPECT_STREQ(list->Next->Description, "Orvana Thunderbolt 3 Dock USB Ethernet");
    ASSERT_EQ(list->Next->AddressLength, 6u);
    EXPECT_EQ(list->Next->Address[0], 0x8C);
    EXPECT_EQ(list->Next->Address[5], 0x07);

    // The fault makes even the size query fail, with ERROR_NOT_SUPPORTED instead of the overflow.
    SetFault(L"GetAdapters", L"fail");
    size = 0;
    EXPECT_EQ(getAdapters(nullptr, &size), static_cast<ULONG>(ERROR_NOT_SUPPORTED));
}

} // namespace

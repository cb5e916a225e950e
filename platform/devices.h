#pragma once
// The PC's device tree: the present devices of one enumerator ("USB", "PCI"), in a set that is
// walked by index, and the Configuration Manager operations on single device nodes.
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

struct DeviceInfo {
    std::wstring hardwareId; // the first string of the hardware-ID list
    std::wstring instanceId;
};

class DeviceSet {
  public:
    DeviceSet();
    ~DeviceSet();
    DeviceSet(DeviceSet&& other) noexcept;
    DeviceSet& operator=(DeviceSet&& other) noexcept;
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;

    // Opens the present devices of an enumerator, all classes. IsOpen() is false when the set
    // cannot be opened.
    static DeviceSet OpenPresent(const std::wstring& enumerator);
    bool IsOpen() const { return handle_ != nullptr; }
    // False when no device stands at that index.
    bool Get(unsigned index, DeviceInfo& info) const;
    size_t Count() const;

    // What the backend keeps of an open set.
    struct Handle;

  private:
    std::unique_ptr<Handle> handle_;
};

} // namespace plat

namespace plat {

// Configuration Manager result codes (CONFIGRET).
constexpr uint32_t kCrSuccess = 0x00;
constexpr uint32_t kCrFailure = 0x13;
constexpr uint32_t kCrNoSuchDevnode = 0x0D;

// A located device node; the root of the tree when located without an instance ID.
struct DevNode {
    std::wstring instanceId; // empty for the root
};

uint32_t LocateDevNode(const std::wstring& instanceId, DevNode& node);
uint32_t DisableDevNode(const DevNode& node);
uint32_t EnableDevNode(const DevNode& node);
// Asks the PC to look for new and returned devices below the node.
uint32_t ReenumerateDevNode(const DevNode& node);

} // namespace plat

#pragma once
// The PC's device tree: the present devices of one enumerator ("USB", "PCI"), in a set that is
// walked by index, and the Configuration Manager operations on single device nodes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct DeviceInfo {
    std::wstring hardwareId; // the first string of the hardware-ID list
    std::wstring instanceId;
};

class DeviceSet {
  public:
    // Opens the present devices of an enumerator, all classes. IsOpen() is false when the set
    // cannot be opened.
    static DeviceSet OpenPresent(const std::wstring& enumerator);
    bool IsOpen() const { return open_; }
    // False when no device stands at that index.
    bool Get(unsigned index, DeviceInfo& info) const;
    size_t Count() const { return devices_.size(); }

  private:
    bool open_ = false;
    std::vector<DeviceInfo> devices_;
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

#pragma once
// The PC's device tree: the present devices of one enumerator ("USB", "PCI"), in a set that is
// walked by index, and the Configuration Manager operations on single device nodes.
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

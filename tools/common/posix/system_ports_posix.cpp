// Linux: the COMn ports from the driver's own naming, then the device
// folder's USB adapters (by-id names first) and ttyUSB/ttyACM devices.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>

#include "common/system_ports.h"
#include "platform/platform.h"
#include "platform/serial_names.h"

namespace fs = std::filesystem;

namespace {

// The same device reached through links counts once.
std::string Identity(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so a missing
    // device still gets an identity. On an error the path stands for itself.
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

bool Present(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow the link, so a link whose target is gone still counts as
    // present.
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

// "ttyUSB10" after "ttyUSB2": the stem, then the number.
bool NaturalLess(const std::string& a, const std::string& b) {
    // Splits a name into its stem and trailing number: "ttyUSB10" becomes ("ttyUSB", 10) and sorts
    // after ("ttyUSB", 2), where plain text order would put it first.
    auto split = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
        // A name without trailing digits gets -1 and sorts before its numbered siblings. So does
        // one with more than nine digits, because std::stol throws when the value does not fit a
        // long.
        const std::string digits = s.substr(i);
        return std::make_pair(s.substr(0, i),
                              digits.empty() || digits.size() > 9 ? -1L : std::stol(digits));
    };
    return split(a) < split(b);
}

std::vector<std::string> Entries(const fs::path& folder, const char* prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec and ends the loop, so the result is empty
    // and nothing is thrown.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A name equal to the bare prefix is left out: "ttyUSB" alone is not listed, "ttyUSB0" is.
        if (prefix == nullptr || (name.rfind(prefix, 0) == 0 && name.size() > std::strlen(prefix)))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

std::string ComName(int n) { return "COM" + std::to_string(n); }

}  // namespace

std::vector<SystemPort> ListSystemPorts() {
    std::vector<SystemPort> ports;
    std::set<std::string> seen;
    auto add = [&](SystemPort port) {
        // The first name added for a device wins, so the order of the steps below decides what a
        // port is called. If COM5 leads to ttyUSB0, neither its by-id name nor ttyUSB0 is listed
        // again.
        if (seen.insert(Identity(port.device)).second) ports.push_back(std::move(port));
    };
    // A COMn that is mapped is listed even when its device is missing: the
    // user named it, and detect says it is absent.
    for (int n = 1; n <= platform::kMaxPortNumber; ++n) {
        std::string device;
        platform::EPortSource source = platform::EPortSource::Default;
        if (!platform::PortDevice(ComName(n).c_str(), &device, &source)) continue;
        // A default name is listed only where its device exists; otherwise unused COM numbers
        // would fill the list.
        if (source != platform::EPortSource::Default || Present(device))
            add({ComName(n), device, n});
    }
    // The ports added from here on carry number 0, meaning no COM name. The listener opens those
    // by their device path, and NumberPort can give them a number.
    const fs::path dev = platform::DeviceFolder();
    for (const std::string& name : Entries(dev / "serial" / "by-id", nullptr))
        add({name, (dev / "serial" / "by-id" / name).string(), 0});
    for (const char* kind : {"ttyUSB", "ttyACM"})
        for (const std::string& name : Entries(dev, kind)) add({name, (dev / name).string(), 0});
    return ports;
}

std::optional<SystemPort> NamedPort(const std::string& text) {
    // A COM number gives a port whether or not its device exists; only opening it tells.
    if (const int n = platform::PortSettingNumber(text.c_str())) {
        std::string device;
        platform::PortDevice(ComName(n).c_str(), &device);
        return SystemPort{ComName(n), device, n};
    }
    const std::vector<SystemPort> ports = ListSystemPorts();
    for (const SystemPort& p : ports)
        if (p.name == text || p.device == text) return p;
    // Only an absolute path gets this far. It is compared by identity, so another link to a listed
    // device returns the listed port with its number.
    if (!text.empty() && text[0] == '/' && Present(text)) {
        // A device the list does not show: the COMn that reaches it, if any.
        for (const SystemPort& p : ports)
            if (Identity(p.device) == Identity(text)) return p;
        return SystemPort{text, text, 0};
    }
    return std::nullopt;
}

bool NumberPort(SystemPort* port, std::string* error) {
    if (port->number != 0) return true;
    int free = 0;
    // The loop runs through all the numbers before a free one is used, because a later one may
    // already map this device: with COM3 free and COM7 mapped to it, the port becomes COM7 and
    // nothing is written.
    for (int n = 1; n <= platform::kMaxPortNumber; ++n) {
        std::string device;
        platform::EPortSource source = platform::EPortSource::Default;
        platform::PortDevice(ComName(n).c_str(), &device, &source);
        if (source == platform::EPortSource::PortMap && device == port->device) {
            port->number = n;  // stored before
            return true;
        }
        // Free means that no setting names the number and nothing exists at its default path, so
        // mapping it hides no other device. The lowest such number is kept.
        if (!free && source == platform::EPortSource::Default && !Present(device)) free = n;
    }
    if (!free) {
        *error = "every COM number from 1 to 256 names a device already";
        return false;
    }
    platform::IRegistry& registry = platform::Registry();
    platform::RegKey key = nullptr;
    // r holds the result of the last registry call made, so the one test below covers a failure to
    // create the key as well as a failure to store the value.
    long r = registry.CreateKey(platform::kPortMapKey, &key);
    if (r == platform::kRegSuccess) {
        const std::string name = ComName(free);
        // The size counts the terminating zero, as registry strings are stored with it.
        r = registry.SetValue(key, name.c_str(), platform::kRegSz,
                              reinterpret_cast<const std::uint8_t*>(port->device.c_str()),
                              static_cast<std::uint32_t>(port->device.size() + 1));
        registry.CloseKey(key);
    }
    if (r != platform::kRegSuccess) {
        *error = "cannot store the port map";
        return false;
    }
    // Set only once the map is stored, so after a failure the port still has number 0 and the call
    // can be repeated.
    port->number = free;
    return true;
}

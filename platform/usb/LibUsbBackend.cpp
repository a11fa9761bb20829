/*
 * Implements the USB backend over libusb. Backend lists connected devices whose vendor and product
 * ids pass IsLoggerDeviceId and names each one by an interface path built from those ids, the bus
 * and port location, and the GUID text. Open parses such a path back, rescans the device list for
 * the same ids and location, opens the device, claims interface 0 and wraps the handle in
 * LibUsbDevice, which does the descriptor reads, control-out and bulk transfers and maps libusb
 * errors to UsbResult. Every call shares one libusb context, made lazily under a mutex.
 */
#include "platform/usb/LibUsbBackend.h"

#include <libusb.h>

#include <climits>
#include <mutex>

#include "platform/ByteOrder.h"
#include "platform/WinErrors.h"
#include "platform/usb/UsbDriverRequest.h"

namespace platform {

namespace {

// One libusb context for the process, made on first use.
class LibUsbContext {
public:
    // m_tried is set before libusb_init runs, so a failed init leaves m_context null and later
    // calls return null without trying again.
    libusb_context* Get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_tried) {
            m_tried = true;
            if (libusb_init(&m_context) != 0) m_context = nullptr;
        }
        return m_context;
    }
    // Runs at static destruction and exits the context only if init succeeded.
    ~LibUsbContext() {
        if (m_context) libusb_exit(m_context);
    }

private:
    std::mutex m_mutex;
    bool m_tried = false;
    libusb_context* m_context = nullptr;
};

// A function-local static, so the context object is built on first use and its construction is
// thread-safe.
LibUsbContext& Context() {
    static LibUsbContext context;
    return context;
}

// Formats "<bus>-<port>.<port>...", for example bus 2 through ports 1 then 4 gives "2-1.4". A
// non-positive result from libusb_get_port_numbers, such as a depth over the 8-entry buffer, gives
// "<bus>-0".
std::string LocationOf(libusb_device* dev) {
    std::uint8_t ports[8];
    int n = libusb_get_port_numbers(dev, ports, static_cast<int>(sizeof ports));
    std::string text = std::to_string(libusb_get_bus_number(dev)) + "-";
    if (n <= 0) return text + "0";
    for (int i = 0; i < n; ++i) {
        if (i) text += ".";
        text += std::to_string(ports[i]);
    }
    return text;
}

// Only timeout and a vanished device stay distinct; every other libusb error becomes Failed.
UsbResult MapError(int r) {
    switch (r) {
    case LIBUSB_ERROR_TIMEOUT:
        return UsbResult::Timeout;
    case LIBUSB_ERROR_NO_DEVICE:
        return UsbResult::NoDevice;
    default:
        return UsbResult::Failed;
    }
}

// Owns the handle. The destructor releases interface 0, which Open claimed, and then closes the
// handle.
class LibUsbDevice : public IUsbDevice {
public:
    explicit LibUsbDevice(libusb_device_handle* handle) : m_handle(handle) {}
    ~LibUsbDevice() override {
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
    }

    // Output is the 18-byte device descriptor followed by configuration 0. The 9-byte config
    // header is read first to learn wTotalLength (little-endian at bytes 2–3), then the whole
    // configuration is read. For example, wTotalLength 32 gives 50 bytes. Any short read returns
    // false and leaves out empty.
    bool ReadDescriptors(std::vector<std::uint8_t>& out) override {
        out.clear();
        std::uint8_t device[18];
        int r = libusb_get_descriptor(m_handle, LIBUSB_DT_DEVICE, 0, device, sizeof device);
        if (r < static_cast<int>(sizeof device)) return false;
        std::uint8_t head[9];
        r = libusb_get_descriptor(m_handle, LIBUSB_DT_CONFIG, 0, head, sizeof head);
        if (r < static_cast<int>(sizeof head)) return false;
        int total = le::U16(head, 2);
        if (total < 9) return false;
        std::vector<std::uint8_t> config(static_cast<std::size_t>(total));
        r = libusb_get_descriptor(m_handle, LIBUSB_DT_CONFIG, 0, config.data(), total);
        // The device may return fewer bytes than wTotalLength, so the buffer is trimmed to what
        // arrived.
        if (r < 9) return false;
        config.resize(static_cast<std::size_t>(r));
        out.assign(device, device + sizeof device);
        out.insert(out.end(), config.begin(), config.end());
        return true;
    }

    // Setup layout: bmRequestType at byte 0, bRequest at 1, then little-endian wValue, wIndex and
    // wLength at 2, 4 and 6.
    UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data, std::uint32_t length,
                         std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        *transferred = 0;
        const std::uint16_t wLength = le::U16(setup, 6);
        // Host-to-device only, and the data stage must be what the setup packet announces.
        if ((setup[0] & 0x80) != 0 || wLength != length) return UsbResult::Failed;
        int r = libusb_control_transfer(m_handle, setup[0], setup[1], le::U16(setup, 2), le::U16(setup, 4),
                                        const_cast<std::uint8_t*>(data), wLength, timeoutMs);
        // A non-negative result is the number of data-stage bytes sent.
        if (r < 0) return MapError(r);
        *transferred = static_cast<std::uint32_t>(r);
        return UsbResult::Ok;
    }

    // An IN endpoint has bit 7 set, as in 0x81. The length is capped at INT_MAX because libusb
    // takes an int.
    UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                     std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        *transferred = 0;
        if ((endpoint & 0x80) == 0 || length > static_cast<std::uint32_t>(INT_MAX)) return UsbResult::Failed;
        int actual = 0;
        int r = libusb_bulk_transfer(m_handle, endpoint, data, static_cast<int>(length), &actual, timeoutMs);
        *transferred = actual > 0 ? static_cast<std::uint32_t>(actual) : 0;
        // actual can be nonzero even when r reports a timeout, so the caller still sees the bytes
        // that arrived before it.
        return r == 0 ? UsbResult::Ok : MapError(r);
    }

    UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                      std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        *transferred = 0;
        // Endpoint 0 is the control pipe, so it is refused here. A null buffer is accepted only
        // for a zero-length write.
        if ((endpoint & 0x80) != 0 || endpoint == 0 || length > static_cast<std::uint32_t>(INT_MAX) ||
            (length > 0 && !data))
            return UsbResult::Failed;
        int actual = 0;
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
        int r = libusb_bulk_transfer(m_handle, endpoint, const_cast<std::uint8_t*>(data),
                                     static_cast<int>(length), &actual, timeoutMs);
        *transferred = actual > 0 ? static_cast<std::uint32_t>(actual) : 0;
        return r == 0 ? UsbResult::Ok : MapError(r);
    }

private:
    libusb_device_handle* m_handle;
};

class Backend : public IUsbBackend {
public:
    // Returns false only when no context or device list is available. No matching devices still
    // returns true with paths empty.
    bool ListInterfacePaths(const std::string& guidText, std::vector<std::string>& paths) override {
        paths.clear();
        libusb_context* ctx = Context().Get();
        if (!ctx) return false;
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(ctx, &list);
        if (n < 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d;
            if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
            if (!IsLoggerDeviceId(d.idVendor, d.idProduct)) continue;
            paths.push_back(MakeInterfacePath(d.idVendor, d.idProduct, LocationOf(list[i]), guidText));
        }
        // Unreferences the listed devices; the returned paths are plain strings, so nothing needs
        // to stay referenced.
        libusb_free_device_list(list, 1);
        return true;
    }

    // The error starts as ERROR_FILE_NOT_FOUND, so an unparsable path, a missing context or no
    // device at that location leaves it set. Matching uses ids plus bus and port, so a device
    // moved to another port has a different path.
    std::unique_ptr<IUsbDevice> Open(const std::string& path, DWORD* error) override {
        *error = ERROR_FILE_NOT_FOUND;
        std::uint16_t vid = 0, pid = 0;
        std::string location;
        if (!ParseInterfacePath(path, &vid, &pid, &location)) return nullptr;
        libusb_context* ctx = Context().Get();
        if (!ctx) return nullptr;
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(ctx, &list);
        if (n < 0) return nullptr;
        libusb_device_handle* handle = nullptr;
        // The loop stops at the first opened handle, or at the first open failure through the
        // break.
        for (ssize_t i = 0; i < n && !handle; ++i) {
            libusb_device_descriptor d;
            if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
            if (d.idVendor != vid || d.idProduct != pid || LocationOf(list[i]) != location) continue;
            // Maps ACCESS to ERROR_ACCESS_DENIED, BUSY to ERROR_NOACCESS and anything else to
            // ERROR_GEN_FAILURE. The break still lets the list be freed below.
            int r = libusb_open(list[i], &handle);
            if (r != 0) {
                handle = nullptr;
                *error = r == LIBUSB_ERROR_ACCESS ? ERROR_ACCESS_DENIED
                         : r == LIBUSB_ERROR_BUSY ? ERROR_NOACCESS
                                                  : ERROR_GEN_FAILURE;
                break;
            }
        }
        // The open handle holds its own device reference, so freeing the list with unref here is
        // allowed.
        libusb_free_device_list(list, 1);
        if (!handle) return nullptr;
        // Lets libusb detach a bound kernel driver on claim, on platforms that support it, and
        // reattach it on release.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        int r = libusb_claim_interface(handle, 0);
        if (r != 0) {
            // Another program (or driver) has the interface: the device is busy.
            *error = r == LIBUSB_ERROR_BUSY     ? ERROR_NOACCESS
                     : r == LIBUSB_ERROR_ACCESS ? ERROR_ACCESS_DENIED
                                                : ERROR_GEN_FAILURE;
            // Nothing owns the handle yet, so it is closed here.
            libusb_close(handle);
            return nullptr;
        }
        *error = ERROR_SUCCESS;
        return std::make_unique<LibUsbDevice>(handle);
    }
};

} // namespace

// The single process-wide backend object. Its only state is the shared context.
IUsbBackend& LibUsbBackend() {
    static Backend backend;
    return backend;
}

} // namespace platform

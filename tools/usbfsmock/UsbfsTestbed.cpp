/*
 * Emulates usbdevfs device nodes on a umockdev testbed. Plug adds a sysfs device with ids, numbers
 * and a binary descriptors attribute, creates the node file, attaches a NodeHandler to answer its
 * ioctls and sends "add". The handler answers each ioctl on umockdev's worker thread under its
 * mutex: capabilities, claims, control and bulk-IN URBs passed on to the ISimulatedUsbDevice,
 * discard and reap. A URB the device answered goes to a done queue, one that timed out waits in a
 * pending queue until it is discarded or the device is pulled out, and reaping takes from the done
 * queue in submission order. Unplug completes pending URBs, sends "remove" and deletes the sysfs
 * entry and node file, but keeps the handler so a host still holding the node open can reap.
 */
#include "tools/usbfsmock/UsbfsTestbed.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/ByteOrder.h"

namespace usbfsmock {

namespace {

// One URB the host has submitted and not reaped yet.
struct Urb {
    // Submit takes a reference on this record; it is dropped when the URB is reaped or when the
    // handler is destroyed.
    UMockdevIoctlData* urb = nullptr;    // the usbdevfs_urb record, a local copy synced to the host
    UMockdevIoctlData* buffer = nullptr; // its data buffer (setup packet first for control URBs)
};

// Setup packet words are little-endian; the callers read wValue at offset 2 and wLength at offset
// 6.
std::uint16_t SetupWord(const std::uint8_t* setup, std::size_t at) {
    return platform::le::U16(setup, at);
}

// The request handler of one device node. Runs on umockdev's worker thread;
// Unplug and Counts come from the test's thread.
class NodeHandler {
public:
    // The descriptor bytes are read once here, so every later descriptor answer uses this
    // snapshot. Both signals carry this as their data, so the handler must outlive its connection
    // to the signals.
    explicit NodeHandler(std::shared_ptr<platform::ISimulatedUsbDevice> device)
        : m_device(std::move(device)) {
        m_descriptors = m_device->Descriptors();
        m_handler = umockdev_ioctl_base_new();
        g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&NodeHandler::OnIoctl), this);
        g_signal_connect(m_handler, "client-connected", G_CALLBACK(&NodeHandler::OnConnected), this);
    }
    // Disconnecting first stops callbacks from reaching a half-destroyed handler; then the
    // references of URBs never reaped are dropped.
    ~NodeHandler() {
        g_signal_handlers_disconnect_by_data(m_handler, this);
        g_object_unref(m_handler);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto* list : {&m_pending, &m_done})
            for (Urb& u : *list)
                g_object_unref(u.urb);
    }
    NodeHandler(const NodeHandler&) = delete;
    NodeHandler& operator=(const NodeHandler&) = delete;

    UMockdevIoctlBase* Handler() const { return m_handler; }
    const std::vector<std::uint8_t>& Descriptors() const { return m_descriptors; }

    // Pending URBs move to the done queue so the host can still reap them; from now on every
    // request except reaping fails with ENODEV.
    void Unplug() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_plugged = false;
        // What was in flight completes as the kernel completes it on a disconnect.
        for (Urb& u : m_pending) {
            Record(u)->status = -ESHUTDOWN;
            m_done.push_back(u);
        }
        m_pending.clear();
    }

    UsbfsCounts Counts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }

private:
    static usbdevfs_urb* Record(const Urb& u) { return reinterpret_cast<usbdevfs_urb*>(u.urb->data); }

    // Each client connection to the node is counted as one open.
    static void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, gpointer self) {
        auto* node = static_cast<NodeHandler*>(self);
        std::lock_guard<std::mutex> lock(node->m_mutex);
        ++node->m_counts.opens;
    }

    // Handle fills result and error; every ioctl is completed here and TRUE is returned to report
    // it handled.
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        long result = 0;
        int error = 0;
        static_cast<NodeHandler*>(self)->Handle(client, result, error);
        umockdev_ioctl_client_complete(client, result, error);
        return TRUE;
    }

    // The argument's record of the size the request code announces, or null.
    static UMockdevIoctlData* Argument(UMockdevIoctlClient* client) {
        const gulong request = umockdev_ioctl_client_get_request(client);
        const gsize size = _IOC_SIZE(request);
        if (size == 0) return nullptr;
        return umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, nullptr);
    }

    void Handle(UMockdevIoctlClient* client, long& result, int& error) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const gulong request = umockdev_ioctl_client_get_request(client);
        auto fail = [&](int e) {
            result = -1;
            error = e;
        };
        // Reaping goes on after a disconnect until the completed URBs are gone.
        if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
            // Reaping never blocks here, with or without NDELAY: EAGAIN while plugged with nothing
            // done, ENODEV once unplugged and the done queue is empty.
            if (m_done.empty()) return fail(m_plugged ? EAGAIN : ENODEV);
            UMockdevIoctlData* pointer = Argument(client);
            if (!pointer) return fail(EFAULT);
            Urb u = m_done.front();
            m_done.pop_front();
            // The host's pointer variable receives the client address of the URB record; the unref
            // drops the reference taken in Submit.
            umockdev_ioctl_data_set_ptr(pointer, 0, u.urb);
            g_object_unref(u.urb);
            return;
        }
        // After an unplug, or after the device answered NoDevice, every request other than reaping
        // lands here.
        if (!m_plugged) return fail(ENODEV);
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = Argument(client);
            if (!caps) return fail(EFAULT);
            // What the kernel offers on a host controller with scatter-gather: a
            // bulk transfer of any length goes as one URB.
            const std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            platform::le::PutU32(caps->data, 0, value);
            return;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM: {
            UMockdevIoctlData* arg = Argument(client);
            if (!arg) return fail(EFAULT);
            // Refused claims are counted too, since the count is taken before the checks.
            ++m_counts.claims;
            // The interface number leads both records.
            if (platform::le::U32(arg->data, 0) != 0) return fail(ENOENT);
            if (m_device->IsHeldByAnotherProgram()) return fail(EBUSY);
            return;
        }
        // These succeed without doing anything.
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
            return;
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            return fail(ENODATA); // no kernel driver is bound to the interface
        case USBDEVFS_SUBMITURB:
            return Submit(client, result, error);
        case USBDEVFS_DISCARDURB: {
            // The argument is the host's address of the URB itself.
            const gulong address =
                *reinterpret_cast<const gulong*>(umockdev_ioctl_client_get_arg(client)->data);
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->urb->client_addr != address) continue;
                Record(*it)->status = -ENOENT;
                m_done.push_back(*it);
                // The function returns right after the erase, so the invalidated iterator is never
                // used again.
                m_pending.erase(it);
                ++m_counts.discarded;
                return;
            }
            return fail(EINVAL);
        }
        default:
            return fail(ENOTTY);
        }
    }

    void Submit(UMockdevIoctlClient* client, long& result, int& error) {
        auto fail = [&](int e) {
            result = -1;
            error = e;
        };
        // A negative length is refused; a zero length leaves buffer null, and each branch below
        // handles that.
        UMockdevIoctlData* record = Argument(client);
        if (!record) return fail(EFAULT);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(record->data);
        if (urb->buffer_length < 0) return fail(EINVAL);
        UMockdevIoctlData* buffer = nullptr;
        if (urb->buffer_length > 0) {
            // The buffer is resolved through the record's buffer field, buffer_length bytes from
            // the client's memory.
            buffer = umockdev_ioctl_data_resolve(record, offsetof(usbdevfs_urb, buffer),
                                                 static_cast<gsize>(urb->buffer_length), nullptr);
            if (!buffer) return fail(EFAULT);
        }
        Urb u{record, buffer};
        bool complete = true;
        // Status and length are reset because the client's record may carry values from an earlier
        // use.
        urb->status = 0;
        urb->actual_length = 0;
        // Control is accepted on endpoint 0 in either direction, since the direction bit is masked
        // off; bulk is accepted only for IN endpoints, those with bit 0x80 set.
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL && (urb->endpoint & 0x7F) == 0) {
            ++m_counts.controlUrbs;
            // A control URB needs at least the 8-byte setup packet, which also keeps size - 8 in
            // Control from wrapping.
            if (!buffer || urb->buffer_length < 8) return fail(EINVAL);
            // A failed submit returns before the reference and the queueing, so the URB never
            // reaches either queue.
            if (!Control(buffer->data, static_cast<std::uint32_t>(urb->buffer_length), *urb, complete))
                return fail(ENODEV);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && (urb->endpoint & 0x80) != 0) {
            ++m_counts.bulkUrbs;
            std::uint32_t n = 0;
            const platform::UsbResult r =
                m_device->BulkIn(urb->endpoint, buffer ? buffer->data : nullptr,
                                 static_cast<std::uint32_t>(urb->buffer_length), &n, 0);
            if (!Settle(r, n, *urb, complete)) return fail(ENODEV);
        } else {
            return fail(EINVAL); // the loggers have no OUT pipe the suite uses, nor other transfer types
        }
        // An answered URB is ready to reap at once; one that timed out waits in m_pending for a
        // discard or an unplug.
        g_object_ref(record);
        (complete ? m_done : m_pending).push_back(u);
    }

    // A control URB: standard descriptor reads from the descriptor set, vendor
    // requests to the device. False when the device has gone.
    bool Control(std::uint8_t* data, std::uint32_t size, usbdevfs_urb& urb, bool& complete) {
        const std::uint8_t* setup = data;
        // wLength must fit behind the setup packet: with buffer_length 24, up to 16 bytes; more
        // completes the URB with -EOVERFLOW, and the ioctl itself succeeds.
        const std::uint32_t wLength = SetupWord(setup, 6);
        if (wLength > size - 8) {
            urb.status = -EOVERFLOW;
            return true;
        }
        // bmRequestType 0x80 is a standard device-to-host request to the device, and bRequest 6 is
        // GET_DESCRIPTOR.
        if (setup[0] == 0x80 && setup[1] == 6) { // GET_DESCRIPTOR
            // wValue carries the descriptor type in its high byte and the index in its low byte.
            const std::uint8_t type = static_cast<std::uint8_t>(SetupWord(setup, 2) >> 8);
            const std::uint8_t index = static_cast<std::uint8_t>(SetupWord(setup, 2));
            std::size_t from = 0, length = 0;
            // The device descriptor is the first 18 bytes, and configuration 0 follows at offset
            // 18, sized by its wTotalLength at 18 + 2 and capped by the bytes present. With
            // wTotalLength 32 and a wLength of 9, nine bytes from offset 18 are copied.
            if (type == 1 && m_descriptors.size() >= 18) {
                length = 18;
            } else if (type == 2 && index == 0 && m_descriptors.size() >= 18 + 9) {
                from = 18;
                length = std::min<std::size_t>(platform::le::U16(m_descriptors.data(), 18 + 2),
                                               m_descriptors.size() - 18);
            } else {
                // Every other descriptor type or index, strings included, stalls.
                urb.status = -EPIPE; // the device stalls what it does not have
                return true;
            }
            length = std::min<std::size_t>(length, wLength);
            std::memcpy(data + 8, m_descriptors.data() + from, length);
            urb.actual_length = static_cast<int>(length);
            return true;
        }
        // Other IN requests stall, so only host-to-device requests reach ControlOut, with their
        // data after the setup packet.
        if ((setup[0] & 0x80) != 0) {
            urb.status = -EPIPE;
            return true;
        }
        std::uint32_t n = 0;
        const platform::UsbResult r = m_device->ControlOut(setup, data + 8, wLength, &n, 0);
        return Settle(r, n, urb, complete);
    }

    // The URB's outcome from the device's answer; false when the device has gone.
    bool Settle(platform::UsbResult r, std::uint32_t transferred, usbdevfs_urb& urb, bool& complete) {
        switch (r) {
        case platform::UsbResult::Ok:
            urb.actual_length = static_cast<int>(transferred);
            return true;
        case platform::UsbResult::Timeout:
            // With complete false, Submit puts the URB in m_pending instead of m_done.
            complete = false; // nothing comes until the host cancels it
            return true;
        case platform::UsbResult::Failed:
            urb.status = -EPIPE;
            return true;
        case platform::UsbResult::NoDevice:
            // From now on every request except reaping fails with ENODEV.
            m_plugged = false;
            return false;
        }
        // Reached only for a value outside the enumerators; it is treated like Ok but leaves the
        // length at zero.
        return true;
    }

    std::shared_ptr<platform::ISimulatedUsbDevice> m_device;
    std::vector<std::uint8_t> m_descriptors;
    UMockdevIoctlBase* m_handler = nullptr;
    mutable std::mutex m_mutex;
    bool m_plugged = true;
    // m_pending holds URBs awaiting a discard or an unplug; m_done holds completed URBs awaiting a
    // reap, oldest first.
    std::deque<Urb> m_pending, m_done;
    UsbfsCounts m_counts;
};

// A device plugged in, or pulled out: its node stays attached, the host may still hold it open.
struct Plugged {
    std::unique_ptr<NodeHandler> node;
    std::string devNode;
    bool present = true;
};

// Zero-pads to three digits, e.g. 1 gives "001", for the BBB/DDD parts of the node path.
std::string ThreeDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

} // namespace

struct UsbfsTestbed::Impl {
    UMockdevTestbed* testbed = nullptr;
    std::string root;
    // Addresses grow across all buses and are never reused, so a device plugged again gets a new
    // number and a new node path.
    int nextAddress = 2; // 1 is the root hub's
    std::map<std::string, Plugged> devices;
    // Nodes of devices plugged again at the same place: still attached, the
    // host may hold them open.
    std::vector<std::unique_ptr<NodeHandler>> retired;
};

// The root path is copied into a std::string so the gchar can be freed at once.
UsbfsTestbed::UsbfsTestbed() : m(std::make_unique<Impl>()) {
    m->testbed = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(m->testbed);
    m->root = root;
    g_free(root);
}

UsbfsTestbed::~UsbfsTestbed() {
    // The testbed stops its handlers before the nodes go.
    g_object_unref(m->testbed);
    m->devices.clear();
    m->retired.clear();
}

bool UsbfsTestbed::PreloadActive() {
    const char* preload = std::getenv("LD_PRELOAD");
    // A substring test on LD_PRELOAD; an unset variable counts as not active.
    return preload && std::strstr(preload, "libumockdev-preload") != nullptr;
}

std::string UsbfsTestbed::Plug(std::shared_ptr<platform::ISimulatedUsbDevice> device, int bus, int port) {
    const int address = m->nextAddress++;
    auto node = std::make_unique<NodeHandler>(device);
    const std::string busText = ThreeDigits(bus), addressText = ThreeDigits(address);
    const std::string name = std::to_string(bus) + "-" + std::to_string(port);
    const std::string devNode = "/dev/bus/usb/" + busText + "/" + addressText;
    char vid[8], pid[8], dev[16], product[24];
    std::snprintf(vid, sizeof vid, "%04x", device->VendorId());
    std::snprintf(pid, sizeof pid, "%04x", device->ProductId());
    // PRODUCT takes unpadded hex ids, e.g. "1a/2b/100", while idVendor and idProduct are padded to
    // four digits.
    std::snprintf(product, sizeof product, "%x/%x/100", device->VendorId(), device->ProductId());
    // Major 189 with minor (bus - 1) * 128 + address - 1: bus 1 at address 2 gives "189:1", bus 2
    // at address 3 gives "189:130".
    std::snprintf(dev, sizeof dev, "189:%d", (bus - 1) * 128 + address - 1);
    // Two null-terminated name/value lists follow: sysfs attributes first, then udev properties.
    gchar* sys = umockdev_testbed_add_device(
        m->testbed, "usb", name.c_str(), nullptr,
        // sysfs attributes
        "idVendor", vid, "idProduct", pid, "busnum", std::to_string(bus).c_str(), "devnum",
        std::to_string(address).c_str(), "speed", "12", "bConfigurationValue", "1", "bNumConfigurations", "1",
        "dev", dev, nullptr,
        // udev properties
        "DEVNAME", devNode.c_str(), "DEVTYPE", "usb_device", "BUSNUM", busText.c_str(), "DEVNUM",
        addressText.c_str(), "PRODUCT", product, nullptr);
    if (!sys) throw std::runtime_error("umockdev could not add " + name);
    const std::string sysPath = sys;
    g_free(sys);
    const auto& d = node->Descriptors();
    // The descriptors attribute holds the same bytes the handler uses to answer GET_DESCRIPTOR.
    umockdev_testbed_set_attribute_binary(m->testbed, sysPath.c_str(), "descriptors",
                                          const_cast<guint8*>(d.data()), static_cast<int>(d.size()));
    // The node itself: a file in the testbed's /dev, its requests answered by the handler.
    const std::string dir = m->root + "/dev/bus/usb/" + busText;
    g_mkdir_with_parents(dir.c_str(), 0755);
    // An empty file is created at the node's path in the testbed's /dev before the handler is
    // attached to it.
    g_file_set_contents((dir + "/" + addressText).c_str(), "", 0, nullptr);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m->testbed, devNode.c_str(), node->Handler(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev could not attach " + devNode + ": " + message);
    }
    // The "add" event goes out only after the handler is attached, so the node answers by the time
    // the event is seen.
    umockdev_testbed_uevent(m->testbed, sysPath.c_str(), "add");
    auto old = m->devices.find(sysPath);
    // The replaced handler is retired, not destroyed, since the host may still have its node open.
    if (old != m->devices.end()) m->retired.push_back(std::move(old->second.node));
    m->devices[sysPath] = Plugged{std::move(node), devNode};
    return sysPath;
}

void UsbfsTestbed::Unplug(const std::string& sysPath) {
    auto it = m->devices.find(sysPath);
    // Unknown paths and devices already pulled out are ignored, so a second Unplug does nothing.
    if (it == m->devices.end() || !it->second.present) return;
    it->second.present = false;
    // In-flight URBs are completed before the "remove" event goes out.
    it->second.node->Unplug();
    umockdev_testbed_uevent(m->testbed, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(m->testbed, sysPath.c_str());
    // Only the node file is removed; the handler stays attached for handles already open.
    std::remove((m->root + it->second.devNode).c_str());
}

UsbfsCounts UsbfsTestbed::Counts(const std::string& sysPath) const {
    auto it = m->devices.find(sysPath);
    // An unknown path gives all-zero counts; after a replug, the counts come from the new handler.
    return it == m->devices.end() ? UsbfsCounts{} : it->second.node->Counts();
}

std::string UsbfsTestbed::DeviceNode(const std::string& sysPath) const {
    auto it = m->devices.find(sysPath);
    // An unknown path gives an empty string; an unplugged device still gives its old node path.
    return it == m->devices.end() ? std::string() : it->second.devNode;
}

} // namespace usbfsmock

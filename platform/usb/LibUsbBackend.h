#pragma once
// The libusb backend: finds the devices the logger driver binds by vendor and
// product id, names them with a Windows-style interface path whose location
// part is "<bus>-<port>[.<port>...]", and opens them by claiming interface 0.
#include "platform/usb/UsbDevice.h"

namespace platform {

IUsbBackend& LibUsbBackend();

} // namespace platform

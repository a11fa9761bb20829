/*
 * Turns a plan string into a simulated logger and registers that conversion as the simulated USB
 * bus's factory. MakeLoggerFromPlan splits the value on ';' and ',' and reads each item as the
 * model, the link rate or a fault switch, refusing the whole plan on any unknown key or bad
 * number. Only after every item is read does it check the model, build memory from that model's
 * default session, and apply the faults and the rate.
 */
#include "tools/simlogger/SimulatedLoggerSetup.h"

#include <cstdlib>

#include "tools/imagegen/Session.h"

namespace simlogger {

namespace {

// Accepts only a whole decimal from -1 to 1000000; an empty text, trailing characters such as
// "3x", or a value outside that range gives false and leaves out unchanged.
bool ParseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || v < -1 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

std::shared_ptr<SimulatedLogger> MakeLoggerFromPlan(const std::string& value) {
    int model = 0;
    std::uint64_t rate = 0;
    FaultSwitches faults;
    std::size_t pos = 0;
    // The <= lets the last item run when the value ends without a separator; an empty value or a
    // doubled or trailing separator only yields empty items, which are skipped.
    while (pos <= value.size()) {
        std::size_t end = value.find_first_of(";,", pos);
        if (end == std::string::npos) end = value.size();
        const std::string item = value.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        // An item without '=' is taken whole as the model, so "312;busy=1" and "model=312;busy=1"
        // give the same logger.
        const std::string key = eq == std::string::npos ? "model" : item.substr(0, eq);
        const std::string text = eq == std::string::npos ? item : item.substr(eq + 1);
        if (key == "rate") {
            // Bytes per second, or "full" / "high" for the two USB speeds.
            if (text == "full")
                rate = SimulatedLogger::kFullSpeedRate;
            else if (text == "high")
                rate = SimulatedLogger::kHighSpeedRate;
            else {
                char* end = nullptr;
                const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
                // strtoull turns a negative number into a huge unsigned value, so a leading '-' is
                // refused separately.
                if (text.empty() || *end != 0 || text[0] == '-' || v > 10000000000ull) return nullptr;
                rate = v;
            }
            continue;
        }
        int n = 0;
        if (!ParseInt(text, n)) return nullptr;
        if (key == "model")
            model = n;
        else if (key == "busy")
            faults.busy = n != 0;
        else if (key == "unplug")
            faults.unplugAfterCommands = n;
        else if (key == "slow")
            faults.slowCommand = n;
        else if (key == "failcmd")
            faults.failCommand = n;
        else if (key == "failread")
            faults.failRead = n;
        else if (key == "failwrite")
            faults.failWrite = n;
        else if (key == "shortread")
            faults.shortRead = n;
        else if (key == "emptyread")
            faults.emptyRead = n;
        else
            return nullptr;
    }
    // The model stays 0 when no item names one, so a plan without a model is refused here.
    if (model != 301 && model != 302 && model != 320 && (model < 311 || model > 399)) return nullptr;
    auto logger =
        std::make_shared<SimulatedLogger>(imagegen::BuildLoggerMemory(imagegen::DefaultSession(model)));
    logger->Faults() = faults;
    logger->SetLinkRate(rate);
    return logger;
}

void InstallSimulatedLoggerFactory() {
    // The lambda widens the logger pointer to the bus's device interface; a plan that names no
    // logger comes back as null.
    platform::SimulatedUsbBus::SetFactory(
        [](const std::string& value) -> std::shared_ptr<platform::ISimulatedUsbDevice> {
            return MakeLoggerFromPlan(value);
        });
}

} // namespace simlogger

/*
 * Fills a SessionDescription with one fixed session for the given model: three track names, fifty
 * numbered names, two runs of three and two laps with two splits each, and four channels.
 */
#include "tools/imagegen/Session.h"

namespace imagegen {

SessionDescription DefaultSession(int model) {
    SessionDescription s;
    s.model = model;
    s.firmware = 0x1314;
    s.trackNames = {"Lonato", "Franciacorta", "Castelletto"};
    for (int i = 0; i < 50; ++i)
        s.names.push_back("Name " + std::to_string(i + 1));
    RunDescription first;
    first.runId = 1;
    first.perRunValue = 30;
    // Each lap is {time, splits from the lap start, kind} in ms; the 61230 ms first lap is what
    // the image tests read back as 6123 in 10 ms units.
    first.laps = {{61230, {20150, 41300}, 1}, {59870, {19900, 40120}, 1}, {60500, {20010, 40870}, 1}};
    RunDescription second;
    second.runId = 2;
    second.hour = 16;
    second.minute = 5;
    second.perRunValue = 32;
    second.laps = {{62010, {20500, 41980}, 1}, {58990, {19700, 39800}, 1}};
    s.runs = {first, second};
    s.channels = {
        {"RPM", "rpm", 0, 10, 0.0f, 16000.0f, 900, 600},
        {"SPEED", "km/h", 1, 10, 0.0f, 200.0f, 400, 300},
        {"TEMP", "C", 91, 10, 0.0f, 150.0f, 600, 40},
        {"THROTTLE", "%", 7, 10, 0.0f, 100.0f, 1000, 900},
    };
    return s;
}

} // namespace imagegen

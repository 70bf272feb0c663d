/*
 * Test doubles whose overrides append to public vectors, which a test reads after driving the
 * bridge. The application sorts its calls by kind into separate vectors, so order is kept within
 * one vector but not between, say, a frame and a touch. Strings and touch data are copied, so the
 * records stay valid after the call returns.
 */
#ifndef TESTS_BRIDGE_SUPPORT_H
#define TESTS_BRIDGE_SUPPORT_H

// A log that keeps its lines and an application that records what the bridge
// hands it, for the JNI tests.

#include <string>
#include <vector>

#include "PlatformServices.h"

namespace bridgetest {

struct LogLine {
    platform::LogPriority priority;
    std::string tag, message;
};

class CaptureLog : public platform::ILog {
public:
    void Write(platform::LogPriority priority, const char* tag, const char* message) override
    {
        lines.push_back(LogLine {priority, tag ? tag : "", message ? message : ""});
    }
    // Matches both strings whole and only at debug priority; the same text logged at another
    // priority is not found.
    bool Has(const std::string& tag, const std::string& message) const
    {
        for (const LogLine& line : lines)
            if (line.tag == tag && line.message == message && line.priority == platform::kLogDebug)
                return true;
        return false;
    }
    std::vector<LogLine> lines;
};

struct TouchRecord {
    int id;
    float x, y;
};

class RecordingApp : public platform::IApplication {
public:
    void ApplyGLDefaults() override { events.push_back("gl defaults"); }
    bool StartUp() override
    {
        events.push_back("start up");
        return true;
    }
    void SurfaceRestored() override { events.push_back("surface restored"); }
    void Frame(float elapsedSeconds) override { frames.push_back(elapsedSeconds); }
    void TouchesBegan(const platform::TouchList& touches) override { Record("began", touches); }
    void TouchesMoved(const platform::TouchList& touches) override { Record("moved", touches); }
    void TouchesEnded(const platform::TouchList& touches) override { Record("ended", touches); }
    void TouchesCancelled(const platform::TouchList& touches) override { Record("cancelled", touches); }
    void EnterForeground() override { events.push_back("foreground"); }
    void EnterBackground() override { events.push_back("background"); }
    void AccelerometerSample(float x, float y, float z, long long timestamp) override
    {
        // The timestamp is narrowed to float to share a vector with the axes. Whole numbers are
        // exact up to 16777216, so 1234 survives but a larger one may be rounded.
        samples.push_back({x, y, z, float(timestamp)});
    }

    std::vector<std::string> events;
    std::vector<float> frames;
    std::vector<std::vector<float>> samples;
    // The touches of each touch event, by event name.
    std::vector<std::pair<std::string, std::vector<TouchRecord>>> touchEvents;

private:
    void Record(const char* what, const platform::TouchList& touches)
    {
        std::vector<TouchRecord> records;
        for (const platform::Touch* touch : touches) {
            // Takes the position at the time of the event, so a later move of the same Touch does
            // not alter earlier records.
            TouchRecord record {touch->GetId(), 0.0f, 0.0f};
            touch->GetLocationInView(record.x, record.y);
            records.push_back(record);
        }
        touchEvents.emplace_back(what, records);
    }
};

}  // namespace bridgetest

#endif

// What the app may know about the machine it runs on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::device {

std::string platformName();     // "Linux"
std::string platformVersion();  // the kernel release
std::string model();            // "Desktop"
std::string name();             // the host name
std::string architecture();     // "x86_64", ...
bool isSimulator();             // false: this is never the development simulator
std::string environment();      // "simulator" while the pointer is a mouse, else "device"
std::string orientation();      // "landscapeRight"

void setAppInfo(std::string appName, std::string appVersion);
std::string appName();
std::string appVersion();

// A random id made once per install and kept in the documents folder, so that
// installs stay apart. Without a folder set, an id for this run only.
void setDocumentsDir(std::string absolutePath);
std::string deviceId();

// Window pixels, set by the window (0 before).
void setPixelSize(int width, int height);
int pixelWidth();
int pixelHeight();

// Texture memory in use, in bytes, as the display engine reports it.
void setTextureMemoryProvider(std::function<long long()> provider);
long long textureMemoryUsed();

// From the environment (LC_ALL, LC_MESSAGES, LANG; LANGUAGE for the interface
// language): "fr_FR.UTF-8" gives country "FR", identifier "fr_FR", language "fr".
struct Locale {
    std::string country;
    std::string identifier;
    std::string language;
};
Locale locale();
std::string interfaceLanguage();  // "en" when the environment names none

// The lookup by key that the app's code asks: "platformName", "platformVersion",
// "model", "name", "architectureInfo", "environment", "appName",
// "appVersionString", "deviceID", "textureMemoryUsed", "orientation"; an unknown
// key gives "".
std::string info(std::string_view key);

// Accelerometer: a listener list; readings come from inject (tests, or a
// future sensor) and are delivered from poll().
struct AccelerometerEvent {
    double xGravity = 0, yGravity = 0, zGravity = 0;
    double xInstant = 0, yInstant = 0, zInstant = 0;
    bool isShake = false;
};
int addAccelerometerListener(std::function<void(const AccelerometerEvent&)> listener);
void removeAccelerometerListener(int id);
size_t accelerometerListenerCount();
void injectAccelerometer(const AccelerometerEvent& event);

void poll();
// Back to the state at start (tests).
void reset();

}  // namespace engine::device

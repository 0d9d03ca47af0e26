// Device registration with the push service. Nothing is sent: the layer
// records each registration and answers it, from poll(), as an unreachable
// service does (an error without status) unless a test sets the answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine::pushwoosh {

struct Registration {
    std::string application;  // the service's application code
    std::string pushToken;
    std::string language;
    std::string hwid;
    int timezone = 0;
    int deviceType = 0;
};

struct Result {
    bool isError = true;
    long status = 0;
    std::string response;
};
using Listener = std::function<void(const Result&)>;

void registerDevice(const Registration& registration, Listener listener);
const std::vector<Registration>& registrations();

// Test hooks.
void setAnswer(Result answer);
void reset();

void poll();

}  // namespace engine::pushwoosh

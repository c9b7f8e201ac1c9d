#pragma once

#include <functional>
#include <string>

namespace velastra {

// A collection of the cloud document database that mirrors one box.
struct CloudCollection {
    std::string name;
};

// The mirror of repository writes to the cloud document database. It is switched off: no
// setting, option or file turns it on, so no client is started and nothing leaves the
// machine.
class Cloud {
public:
    static constexpr bool enabled = false;

    // Called once at start-up after the boxes are open; does nothing while switched off.
    static void init();
    // The collection of that name in the default database.
    static CloudCollection col(const std::string& name);
};

// Runs a prepared remote write through the mirror. While the mirror is off it returns at
// once without running `action`. A failure of the action, were the mirror on, is thrown to
// the caller, which writes its console line and goes on.
void safeSync(const std::function<void()>& action);

// The repositories' shape around safeSync: mirror, and on failure write `consoleText`
// followed by the error's text to standard error; the local write stands either way.
void mirror(const std::function<void()>& action, const char* consoleText);

}  // namespace velastra

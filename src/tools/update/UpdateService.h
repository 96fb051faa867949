#pragma once

// The update search as other parts of the program start it (the Tools menu, the start-up reminder).
// Provided by the update feature through the command host's services; missing while it is not there.
class IUpdateService {
public:
    virtual ~IUpdateService() = default;
    // Shows the update window (made on first use), as Options > Check for Updates does.
    virtual void ShowUpdateDialog() = 0;
    // Shows it and starts fetching the update information at once.
    virtual void SearchNow() = 0;
};

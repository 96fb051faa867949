// The script compiler on any source text and, when it compiles, the VM on the result with a budget
// of statements and time (a script may loop for ever; that is the script's right, not a fault).
#include "FuzzSupport.h"
#include "platform/pascalscript/PascalScript.h"
#include "qfUnits/qfCodec.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ps::Engine engine;
    engine.onNeedFile = [](const QString&, const QString&, QString&) { return false; };
    if (!engine.compile(qfCodec::decode(fuzz::bytes(data, size))))
        return 0;
    engine.formattedMessages();

    // A watchdog ends host calls that wait (delays); the statement budget ends loops.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(2), [&] { return done; }))
            engine.stop();
    });
    int steps = 0;
    engine.setSingleStep(true);
    engine.onIdle = [&] {
        if (++steps > 5000)
            engine.stop();
        else
            engine.stepInto();
    };
    engine.execute();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    engine.lastErrorText();
    return 0;
}

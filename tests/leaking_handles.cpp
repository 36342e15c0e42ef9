// Forgets a FluidSynth settings handle and a flite wave, as a fault in our code
// would: the sanitizer run checks that the leak suppressions still report both.
#include <cstdio>
#include <thread>
#include <fluidsynth.h>
extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_awb(const char* voxdir);
}

int main() {
    // On a thread of its own, whose stack is gone when the leak check runs at
    // exit: no stale copy of a handle there can make it look reachable.
    std::thread([] {
        fluid_settings_t* settings = new_fluid_settings();
        flite_init();
        cst_wave* wave = flite_text_to_wave("Connect the dots.", register_cmu_us_awb(nullptr));
        std::printf("settings %p, wave of %d samples\n", static_cast<void*>(settings), wave ? wave->num_samples : -1);
    }).join();
}

/* Preloaded into a program (LD_PRELOAD), prints at its exit the processor
 * time of the thread that exits (the main thread: for arjx the calling
 * thread of the engine's exports), of the whole process, and the wall time
 * since the program started, so that a benchmark sees how much of a
 * threaded run the calling thread itself spends.
 *
 *   LD_PRELOAD=build/bench-rel/bin/libcalling_thread_cpu.so CALLING_THREAD_CPU=FILE PROGRAM ...
 *
 * appends one line to FILE: "calling user S sys S process user S sys S wall S".
 * Without CALLING_THREAD_CPU it prints nothing. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

static struct timespec started;

static double Seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; }

__attribute__((constructor)) static void Start(void) { clock_gettime(CLOCK_MONOTONIC, &started); }

__attribute__((destructor)) static void Report(void) {
    const char* path = getenv("CALLING_THREAD_CPU");
    if (path == NULL) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct rusage self, all;
    getrusage(RUSAGE_THREAD, &self);
    getrusage(RUSAGE_SELF, &all);
    FILE* out = fopen(path, "a");
    if (out == NULL) return;
    fprintf(out, "calling user %.4f sys %.4f process user %.4f sys %.4f wall %.4f\n", Seconds(self.ru_utime),
            Seconds(self.ru_stime), Seconds(all.ru_utime), Seconds(all.ru_stime),
            (double)(now.tv_sec - started.tv_sec) + (double)(now.tv_nsec - started.tv_nsec) * 1e-9);
    fclose(out);
}

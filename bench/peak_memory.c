/* Runs a program and prints its peak resident set in KB.
 *
 * Usage: peak_memory OUTPUT PROGRAM [ARGUMENTS...]
 *   OUTPUT   the file that takes the program's standard output and error
 *
 * The peak of a forked child counts the pages of the process it was forked
 * from until its exec (the kernel keeps that high-water mark across exec),
 * so a large benchmark process forking the program itself would report its
 * own size as the program's.  This one is small: started fresh and forking
 * the program from there, the figure is the program's own.  Exits non-zero
 * (and prints nothing) when the program cannot run or fails. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: peak_memory OUTPUT PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) _exit(127);
        dup2(out, 1);
        dup2(out, 2);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    printf("%ld\n", usage.ru_maxrss);
    return 0;
}

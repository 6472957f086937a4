// Commands and child processes for the desktop tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

struct CommandResult {
    int status = -1;     // the exit status, -1 when it did not exit normally
    std::string output;  // standard output and error
};

inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// A word for the shell, whatever bytes it holds.
inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs body in a child process (for namespaces the test must not change for itself) and gives
// back the text it returned; nothing when the child could not set itself up (body returns
// nothing) or died.
inline std::optional<std::string> inChildProcess(
    const std::function<std::optional<std::string>()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::optional<std::string> text = body();
        const std::string message = text ? "+" + *text : "-";
        ssize_t unused = write(fds[1], message.data(), message.size());
        (void)unused;
        _exit(0);
    }
    close(fds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (message.empty() || message[0] != '+') return std::nullopt;
    return message.substr(1);
}

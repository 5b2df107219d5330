// Starts the built program in a folder of the test's making, with an environment of the test's
// choosing, its standard error caught.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

struct ProgramEnvironment {
    std::vector<std::string> drop; // variables removed, by name
    std::vector<std::string> add;  // "NAME=value"
};

class Program {
public:
    // The single-instance tag of the programs this test process starts, so that a game of the
    // user's on the display neither finds them nor is found by them.
    static std::string InstanceTag() { return "e2e." + std::to_string(getpid()); }

    // Runs the program in folder with its arguments: by default one, so that no running instance
    // is looked for, none to start as a player does.
    Program(const std::filesystem::path& folder, const ProgramEnvironment& environment,
            std::vector<std::string> arguments = {"-e2e"})
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            // The protected storage keeps its key in the run's folder, never the user's, and the
            // single-instance names are the test's.
            bool dropped =
                variable.rfind("XDG_CONFIG_HOME=", 0) == 0 || variable.rfind("TARVIMOND_INSTANCE_TAG=", 0) == 0;
            for (const std::string& name : environment.drop)
                dropped = dropped || variable.rfind(name + "=", 0) == 0;
            if (!dropped)
                variables.push_back(variable);
        }
        variables.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
        variables.push_back("TARVIMOND_INSTANCE_TAG=" + InstanceTag());
        variables.insert(variables.end(), environment.add.begin(), environment.add.end());
        std::vector<char*> envp;
        envp.reserve(variables.size() + 1);
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        std::string program = TARVIMOND_PATH;
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        m_stderr = pipeFds[0];
    }
    ~Program()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_stderr >= 0)
            close(m_stderr);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_pid > 0; }
    // Asks the program to end as a window manager's close would.
    void Terminate()
    {
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    // For a program that cannot take its end, waiting for an answer.
    void Kill()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
    }
    // Waits for the end and reads what the program wrote to its standard error: its exit status,
    // -1 when it did not exit.
    int Wait()
    {
        char buffer[4096];
        ssize_t size;
        while (m_stderr >= 0 && (size = read(m_stderr, buffer, sizeof buffer)) > 0)
            m_standardError.append(buffer, static_cast<size_t>(size));
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            Ended(status);
        return m_status;
    }
    // Whether the program ends within the time; Wait then gives its status at once.
    bool EndsWithin(std::chrono::milliseconds limit)
    {
        for (const auto until = std::chrono::steady_clock::now() + limit; m_pid > 0;) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                Ended(status);
            else if (std::chrono::steady_clock::now() >= until)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    const std::string& StandardError() const { return m_standardError; }

private:
    void Ended(int status)
    {
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_pid = 0;
    int m_status = -1;
    int m_stderr = -1;
    std::string m_standardError;
};

// The demo data, built into folder by the demo builder.
inline bool BuildDemo(const std::filesystem::path& folder)
{
    const std::string command = std::string(DEMODATA_PATH) + " '" + folder.string() + "'";
    return std::system(command.c_str()) == 0;
}

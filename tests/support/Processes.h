// What processes a test leaves behind: children of the test program, and processes that
// carry a given environment entry wherever they were reparented.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

// The processes whose parent is this test program.
inline std::set<int> Children() {
    std::set<int> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        const int pid = atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid()) {
            children.insert(pid);
        }
    }
    closedir(proc);
    return children;
}

inline bool ProcessExists(int pid) {
    struct stat info;
    return stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

// The live processes (not zombies) whose environment holds `entry` ("NAME=value").
inline std::set<int> ProcessesWithEnvironment(const std::string& entry) {
    std::set<int> found;
    DIR* proc = opendir("/proc");
    while (dirent* dirEntry = readdir(proc)) {
        const int pid = atoi(dirEntry->d_name);
        if (pid <= 0 || pid == getpid()) {
            continue;
        }
        std::ifstream environ("/proc/" + std::string(dirEntry->d_name) + "/environ");
        std::string variable;
        while (std::getline(environ, variable, '\0')) {
            if (variable == entry) {
                found.insert(pid);
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

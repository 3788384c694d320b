#ifndef OXICU_TESTS_SUPPORT_UNPRIVILEGED_H
#define OXICU_TESTS_SUPPORT_UNPRIVILEGED_H

// Permissions do not keep root out, and CI runs the tests as root: tests about
// permissions run their subject as the user nobody then, in a child process
// (RunUnprivileged) or through setpriv (UnprivilegedPrefix), over trees handed
// to that user (GiveToUnprivileged). Run as anyone else, they run as they are.

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

/// The user and group that root's tests become.
struct Unprivileged {
  uid_t uid;
  gid_t gid;
};

inline bool RunningAsRoot() { return geteuid() == 0; }

inline Unprivileged NobodyUser() {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("there is no user nobody to drop root's privileges to");
  return {nobody->pw_uid, nobody->pw_gid};
}

/// Runs `body` in a child process, as nobody when the tests run as root; its
/// result is the child's exit code (what `body` returned), or 128 plus the
/// signal that ended it. `body` reports its own failures on stderr.
inline int RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (RunningAsRoot()) {
      const Unprivileged nobody = NobodyUser();
      if (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0) {
        std::fprintf(stderr, "cannot become nobody\n");
        _exit(125);
      }
    }
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The words that run a program as nobody when the tests run as root (setpriv
/// and its options), else none: put them before the program and its arguments.
inline std::vector<std::string> UnprivilegedPrefix() {
  if (!RunningAsRoot()) return {};
  const Unprivileged nobody = NobodyUser();
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody.uid),
          "--regid=" + std::to_string(nobody.gid), "--clear-groups"};
}

/// Makes nobody the owner of `top` and everything below it when the tests run
/// as root, so that modes given to its owner apply to the child.
inline void GiveToUnprivileged(const std::filesystem::path& top) {
  if (!RunningAsRoot()) return;
  const Unprivileged nobody = NobodyUser();
  auto give = [&nobody](const std::filesystem::path& path) {
    if (lchown(path.c_str(), nobody.uid, nobody.gid) != 0) {
      throw std::runtime_error("cannot give " + path.string() + " to nobody");
    }
  };
  give(top);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) give(entry.path());
}

}  // namespace test_support

#endif  // OXICU_TESTS_SUPPORT_UNPRIVILEGED_H

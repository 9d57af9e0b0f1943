#pragma once
// The handheld-install library's two entry points, as the installer looks them up by name.
// Texts are UTF-8 and NUL-terminated; arrays are passed with the index of their last element
// (-1 for none).
#ifdef __cplusplus
extern "C" {
#endif

// Receives one user name per call; `list` is the caller's own list object.
typedef void (*TvxAddUserName)(void* list, const char* name);

// Adds every user of the handheld sync software, in its order, through `add`. Returns the
// number of users added, or -1 when the users cannot be read.
typedef int (*GetPalmUserListFn)(void* list, TvxAddUserName add);

// Queues every file for every user's next sync. `*result` becomes the number of (user, file)
// pairs that could not be queued; 0 means everything was queued.
typedef void (*PalmFilesInstallFn)(const char* const* users, int lastUser,
                                   const char* const* files, int lastFile, int* result);

int GetPalmUserListDLL(void* list, TvxAddUserName add);
void PalmFilesInstallDLL(const char* const* users, int lastUser, const char* const* files,
                         int lastFile, int* result);

#ifdef __cplusplus
}
#endif

// A worker thread's own descriptor table. Every open and close takes a lock of the table it
// goes to, and the threads of a process share one: on all cores, half of a warm count waited on
// it. A worker with a table of its own (unshare(CLONE_FILES)) opens, reads and closes its files
// there, and takes a folder's descriptor over from the process's table once for each folder
// (pidfd_getfd): the descriptor numbers of the two tables name different files. Not under
// ThreadSanitizer, which takes a number for one file of the whole process.
#pragma once

#include <memory>

namespace platform {

class Folder;

// Gives the calling thread a descriptor table of its own, holding nothing of the process's
// table but standard input, output and error. Returns false when the kernel refuses any step
// that a table of its own needs (unshare, pidfd_open, pidfd_getfd, close_range), each tried
// before the table is made: the thread then keeps the process's table, as every thread did. Only
// for a thread that the process started for counting, never the main thread, whose table the
// folders are taken from.
bool useOwnDescriptorTable();

// Whether the calling thread has a descriptor table of its own.
bool hasOwnDescriptorTable();

// The folder as the calling thread opens files in it: folder itself in the process's table; in
// a table of its own, a copy of the folder's descriptor, taken over once for each folder that
// follows another. The folder must stay open meanwhile (its holder keeps it). The copy is the
// calling thread's alone, never to be handed to another thread: its number names another file
// there. Sets error and returns null when the copy cannot be taken.
const std::shared_ptr<const Folder>& folderHere(const std::shared_ptr<const Folder>& folder,
                                                int& error);

// Closes descriptor, one of the process's table: at once on a thread that shares that table,
// otherwise later, on the next thread of the process's table that closes or opens a folder
// (closing the number in a table of one's own would close another file there).
void closeInProcessTable(int descriptor);

// Closes the descriptors that threads with tables of their own left to the process's table.
void closeLeftInProcessTable();

}  // namespace platform

// The settings jemalloc reads when the process starts (linked only where jemalloc is, see
// src/CMakeLists.txt). A conversion writes a few large buffers once each (the decoder's pixel
// cache, the RGBA buffer, the Oklab planes); backing them with 2 MiB pages instead of 4 KiB
// ones turns about 130 000 first-touch page faults of a 4096 x 4096 picture into under 2 000.
// Freed memory is kept mapped (retain) for the next buffer instead of being unmapped and
// faulted in again; unused pages still go back to the system after jemalloc's decay time.
//
// One arena for all threads (narenas:1): by default every thread gets an arena of its own on its
// first allocation, made under a lock of jemalloc's that all threads share, and with huge pages
// each new arena's first touch clears a 2 MiB page of its own. The first frames of a conversion
// start the thread pool, whose threads then queued on that lock one after another (tens of
// milliseconds in all, the whole time a small picture takes), and each held 2 to 4 MiB it hardly
// used. The threads still keep caches of their own for small blocks; the large buffers are few.
extern "C" {
// NOLINTNEXTLINE: the name and type are jemalloc's.
__attribute__((used)) const char* malloc_conf = "thp:always,metadata_thp:auto,retain:true,narenas:1";
}

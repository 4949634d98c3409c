/* What libzelkit.so offers to other programs is marked so; everything else of the library stays inside it. */
#ifndef ZELKIT_VISIBILITY_H
#define ZELKIT_VISIBILITY_H

#define ZELKIT_API __attribute__((visibility("default")))

#endif

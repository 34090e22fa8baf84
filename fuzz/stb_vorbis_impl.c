// The Ogg Vorbis decoder the game links from Debian's libstb, built here from the same header so
// that the fuzzer sees its branches and the sanitizers its memory.
//
// Its allocations are tracked: the decoder leaks its scratch buffers when a setup header turns
// out malformed halfway (its own error paths, a few KB to a few MB per refused file), which over
// a long run fills the fuzzer's memory. tt_fuzz_stb_reclaim() frees what it left after each
// input; leaks anywhere else are still reported.
#include <alloca.h>
#include <assert.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

typedef struct Block {
  struct Block* prev;
  struct Block* next;
  max_align_t align[];
} Block;
static Block blocks = {&blocks, &blocks};

void* tt_fuzz_stb_malloc(size_t n) {
  if (n > (size_t)-1 - sizeof(Block)) return NULL;
  Block* b = (Block*)malloc(sizeof(Block) + n);
  if (!b) return NULL;
  b->prev = &blocks;
  b->next = blocks.next;
  blocks.next->prev = b;
  blocks.next = b;
  return b->align;
}

void tt_fuzz_stb_free(void* p) {
  if (!p) return;
  Block* b = (Block*)((char*)p - offsetof(Block, align));
  b->prev->next = b->next;
  b->next->prev = b->prev;
  free(b);
}

void tt_fuzz_stb_reclaim(void) {
  while (blocks.next != &blocks) tt_fuzz_stb_free(blocks.next->align);
}

#define malloc tt_fuzz_stb_malloc
#define free tt_fuzz_stb_free
#include <stb/stb_vorbis.h>

# Duktape's source as its package ships it, changed so that a proxy auto-configuration script can be
# stopped: the execution time-out check that the package's shared library leaves out, asked often,
# and asked inside regular expressions and long built-ins too, and a check of the native stack at
# every step of the engine's C recursion. The checks call pelmo_duktape_timed_out with the heap's
# user data and pelmo_duktape_stack_low. Writes duk_config.h, duktape.h and duktape.c
# into DUKTAPE_PATCHED_DIR, each only when it changed (so that a new configure does not rebuild the
# engine).
#
# Included by the build with DUKTAPE_SOURCE and DUKTAPE_PATCHED_DIR set, or run on its own by the
# fuzzers' script: cmake -DDUKTAPE_SOURCE=... -DDUKTAPE_PATCHED_DIR=... -P cmake/PatchDuktape.cmake

function(pelmo_patch_text text_var from to what)
  string(FIND "${${text_var}}" "${from}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "Duktape's source no longer holds ${what}: the proxy script's limits would not hold")
  endif()
  string(REPLACE "${from}" "${to}" patched "${${text_var}}")
  set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()

function(pelmo_write_if_changed path text)
  file(WRITE "${path}.new" "${text}")
  configure_file("${path}.new" "${path}" COPYONLY)
endfunction()

get_filename_component(duktape_source_dir "${DUKTAPE_SOURCE}" DIRECTORY)
file(MAKE_DIRECTORY "${DUKTAPE_PATCHED_DIR}")

file(READ "${duktape_source_dir}/duk_config.h" duktape_config)
pelmo_patch_text(duktape_config "#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER"
  "the interrupt counter switch")
pelmo_patch_text(duktape_config "#undef DUK_USE_EXEC_TIMEOUT_CHECK"
  "#if defined(__cplusplus)\nextern \"C\"\n#endif\nint pelmo_duktape_timed_out(void* udata);\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) pelmo_duktape_timed_out(udata)"
  "the time-out check switch")
# Recursion through the engine's C code (calls through callbacks, getters and coercions; regular
# expressions; the compiler; JSON) is counted, and the counts together fit a script's stack in
# the release and the sanitizer builds: a call through a getter costs some 18 KB of stack in the
# sanitizer build, so calls stop at 250 deep rather than the package's 1000, with room left for a
# regular expression 10,000 levels deep (6 MB there) at the bottom. Past the counts, the engine ends
# with a RangeError when the thread's stack runs low, whatever the build's frame sizes.
pelmo_patch_text(duktape_config "#define DUK_USE_NATIVE_CALL_RECLIMIT 1000" "#define DUK_USE_NATIVE_CALL_RECLIMIT 250"
  "the native call recursion limit")
pelmo_patch_text(duktape_config "#undef DUK_USE_NATIVE_STACK_CHECK"
  "#if defined(__cplusplus)\nextern \"C\"\n#endif\nint pelmo_duktape_stack_low(void);\n#define DUK_USE_NATIVE_STACK_CHECK() pelmo_duktape_stack_low()"
  "the native stack check switch")
pelmo_write_if_changed("${DUKTAPE_PATCHED_DIR}/duk_config.h" "${duktape_config}")
# The source and its header sit beside the changed configuration, which their quoted includes
# would otherwise find in the package's folder.
configure_file("${duktape_source_dir}/duktape.h" "${DUKTAPE_PATCHED_DIR}/duktape.h" COPYONLY)

file(READ "${DUKTAPE_SOURCE}" duktape_source)
# The engine asks for the time once per this many instructions; its own 262,144 lets a loop that
# calls slow built-ins run on for seconds past its time.
pelmo_patch_text(duktape_source "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)"
  "#define DUK_HTHREAD_INTCTR_DEFAULT (1024L)" "the interrupt interval")
# A regular expression runs inside one instruction, for up to a billion steps of its own (20 s
# and more): it asks for the time every 1024 steps as well. Once out of time, every instruction
# asks again, so that a script cannot catch the error and go on.
pelmo_patch_text(duktape_source
  "\t\tif (re_ctx->steps_count >= re_ctx->steps_limit) {\n"
  "\t\tif (re_ctx->steps_count >= re_ctx->steps_limit\n\t\t    || ((re_ctx->steps_count & 1023U) == 0U && DUK_USE_EXEC_TIMEOUT_CHECK(re_ctx->thr->heap->heap_udata))) {\n\t\t\tre_ctx->thr->interrupt_init = 0;\n\t\t\tre_ctx->thr->interrupt_counter = 0;\n"
  "the regular expression step check")
# A full heap makes every allocation try ten garbage collections before it fails, so that a script
# catching the failures in a loop spends seconds on each step between two time checks: once out
# of time, an allocation is tried once more without them, and the next instruction asks.
pelmo_patch_text(duktape_source
  "\t\tduk_heap_mark_and_sweep(heap, flags);\n"
  "\t\tif (DUK_USE_EXEC_TIMEOUT_CHECK(heap->heap_udata)) {\n\t\t\tif (heap->curr_thread != NULL) {\n\t\t\t\theap->curr_thread->interrupt_init = 0;\n\t\t\t\theap->curr_thread->interrupt_counter = 0;\n\t\t\t}\n\t\t\ti = DUK_HEAP_ALLOC_FAIL_MARKANDSWEEP_LIMIT - 1;\n\t\t} else {\n\t\t\tduk_heap_mark_and_sweep(heap, flags);\n\t\t}\n"
  "the collections before a failed allocation")
# Some built-ins run for seconds inside one instruction without allocating or calling back into
# the engine: a substring search compares up to the whole sought text at every position (half of
# a 1 MB text sought in it takes seconds), and a sort compares n log n times. These ask for the
# time as they go (a search about every megabyte compared), and so does every call of a built-in,
# so that a loop calling built-ins stops at the next call rather than 1024 instructions later.
# The stop throws the same error as the check between instructions, and leaves every instruction
# after it to throw again, so that no catch or finally can go on.
pelmo_patch_text(duktape_source
  "DUK_LOCAL duk_small_int_t duk__array_sort_compare(duk_hthread *thr, duk_int_t idx1, duk_int_t idx2) {\n"
  "DUK_LOCAL void duk__pelmo_stop_if_timed_out(duk_hthread *thr) {\n\tif (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {\n\t\tthr->interrupt_init = 0;\n\t\tthr->interrupt_counter = 0;\n\t\tDUK_ERROR_RANGE(thr, \"execution timeout\");\n\t}\n}\n#define DUK__PELMO_SEARCH_STEP(thr, work, length) do { \\\n\t\t(work) += (duk_size_t) (length) + 64U; \\\n\t\tif ((work) >= 1048576U) { \\\n\t\t\t(work) = 0; \\\n\t\t\tduk__pelmo_stop_if_timed_out((thr)); \\\n\t\t} \\\n\t} while (0)\n\nDUK_LOCAL duk_small_int_t duk__array_sort_compare(duk_hthread *thr, duk_int_t idx1, duk_int_t idx2) {\n"
  "the sort's comparison")
pelmo_patch_text(duktape_source
  "\thave1 = duk_get_prop_index(thr, idx_obj, (duk_uarridx_t) idx1);\n"
  "\tduk__pelmo_stop_if_timed_out(thr);\n\thave1 = duk_get_prop_index(thr, idx_obj, (duk_uarridx_t) idx1);\n"
  "the sort's element fetch")
pelmo_patch_text(duktape_source
  "\t\t/* XXX: native funcptr could come out of call setup. */\n"
  "\t\tduk__pelmo_stop_if_timed_out(thr);\n\t\t/* XXX: native funcptr could come out of call setup. */\n"
  "the native function call")
pelmo_patch_text(duktape_source
  "\tfirstbyte = q_start[0]; /* leading byte of match string */\n"
  "\tduk_size_t pelmo_work = 0;\n\tfirstbyte = q_start[0]; /* leading byte of match string */\n"
  "the substring search's start")
pelmo_patch_text(duktape_source
  "\t\t\tif (duk_memcmp((const void *) p, (const void *) q_start, (size_t) q_blen) == 0) {\n\t\t\t\treturn cpos;\n"
  "\t\t\tDUK__PELMO_SEARCH_STEP(thr, pelmo_work, q_blen);\n\t\t\tif (duk_memcmp((const void *) p, (const void *) q_start, (size_t) q_blen) == 0) {\n\t\t\t\treturn cpos;\n"
  "the substring search's comparison")
pelmo_patch_text(duktape_source
  "\t\t\tmatch_start_coff = 0;\n\n\t\t\twhile (p <= p_end) {\n"
  "\t\t\tmatch_start_coff = 0;\n\n\t\t\tduk_size_t pelmo_work = 0;\n\t\t\twhile (p <= p_end) {\n\t\t\t\tDUK__PELMO_SEARCH_STEP(thr, pelmo_work, q_blen);\n"
  "the replace search")
pelmo_patch_text(duktape_source
  "\t\t\tDUK_ASSERT(q_blen > 0 && q_clen > 0);\n\t\t\twhile (p <= p_end) {\n"
  "\t\t\tDUK_ASSERT(q_blen > 0 && q_clen > 0);\n\t\t\tduk_size_t pelmo_work = 0;\n\t\t\twhile (p <= p_end) {\n\t\t\t\tDUK__PELMO_SEARCH_STEP(thr, pelmo_work, q_blen);\n"
  "the split search")
# The compiler's recursion (nested brackets, functions, blocks) asks for the stack too.
pelmo_patch_text(duktape_source
  "\tif (comp_ctx->recursion_depth >= comp_ctx->recursion_limit) {\n\t\tDUK_ERROR_RANGE(comp_ctx->thr, DUK_STR_COMPILER_RECURSION_LIMIT);\n"
  "\tduk_native_stack_check(comp_ctx->thr);\n\tif (comp_ctx->recursion_depth >= comp_ctx->recursion_limit) {\n\t\tDUK_ERROR_RANGE(comp_ctx->thr, DUK_STR_COMPILER_RECURSION_LIMIT);\n"
  "the compiler's recursion check")
pelmo_write_if_changed("${DUKTAPE_PATCHED_DIR}/duktape.c" "${duktape_source}")

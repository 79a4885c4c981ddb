#!/usr/bin/env bash
# Checks the tables of a built Marrowlink.p: it exports `_mod_descrip` and
# nothing else, and the DLL imports only functions that Windows itself has.
#   module_symbols.sh elf NM FILE          the native module (dynamic symbol table)
#   module_symbols.sh pe OBJDUMP FILE MAP  the Windows DLL (export and import
#                                          tables) and the link map made with it
# For elf, a fourth argument "sanitized" lets through what AddressSanitizer adds
# beside an exported variable (its ODR indicator, "__odr_asan.<name>").
set -euo pipefail
kind=$1 tool=$2 file=$3 build=${4:-}

# The C runtime (msvcrt.dll) and the kernel (KERNEL32.dll) are all the
# statically linked runtime needs; both ship with every Windows the host runs
# on. Of them the DLL may import only the functions below, every one of which
# Windows XP SP3 exports, so the file loads on every Windows the host ran on.
# Where the list comes from:
# - KERNEL32.dll: each name is declared by MinGW-w64's <windows.h> with
#   _WIN32_WINNT=0x0501 (Windows XP), which leaves out the functions of later
#   Windows (GetTickCount64, the slim locks and the condition variables of
#   Vista, which a thread library pulls in);
# - msvcrt.dll: C runtime functions and variables of the Visual C++ 6.0
#   runtime, which msvcrt.dll has exported since Windows 2000.
# A new import goes here only after it has been checked the same way.
allowed_functions='
KERNEL32.dll CloseHandle
KERNEL32.dll CreateSemaphoreW
KERNEL32.dll DeleteCriticalSection
KERNEL32.dll EnterCriticalSection
KERNEL32.dll FreeLibrary
KERNEL32.dll GetCurrentThreadId
KERNEL32.dll GetLastError
KERNEL32.dll GetModuleHandleA
KERNEL32.dll GetModuleHandleW
KERNEL32.dll GetProcAddress
KERNEL32.dll InitializeCriticalSection
KERNEL32.dll IsDBCSLeadByteEx
KERNEL32.dll LeaveCriticalSection
KERNEL32.dll LoadLibraryA
KERNEL32.dll MultiByteToWideChar
KERNEL32.dll ReleaseSemaphore
KERNEL32.dll SetLastError
KERNEL32.dll Sleep
KERNEL32.dll TlsAlloc
KERNEL32.dll TlsFree
KERNEL32.dll TlsGetValue
KERNEL32.dll TlsSetValue
KERNEL32.dll VirtualProtect
KERNEL32.dll VirtualQuery
KERNEL32.dll WaitForSingleObject
KERNEL32.dll WideCharToMultiByte
msvcrt.dll __mb_cur_max
msvcrt.dll _amsg_exit
msvcrt.dll _errno
msvcrt.dll _initterm
msvcrt.dll _iob
msvcrt.dll _lock
msvcrt.dll _msize
msvcrt.dll _unlock
msvcrt.dll abort
msvcrt.dll atoi
msvcrt.dll calloc
msvcrt.dll fputc
msvcrt.dll fputs
msvcrt.dll free
msvcrt.dll fwrite
msvcrt.dll localeconv
msvcrt.dll malloc
msvcrt.dll memchr
msvcrt.dll memcpy
msvcrt.dll memmove
msvcrt.dll memset
msvcrt.dll realloc
msvcrt.dll setlocale
msvcrt.dll strchr
msvcrt.dll strcmp
msvcrt.dll strerror
msvcrt.dll strlen
msvcrt.dll strncmp
msvcrt.dll vfprintf
msvcrt.dll wcslen
'

fail=0
case $kind in
  elf)
    exports=$("$tool" -D --defined-only "$file" | awk 'NF >= 3 { print $3 }' | sort -u)
    if [ "$build" = sanitized ]; then
      exports=$(grep -v '^__odr_asan\.' <<<"$exports" || true)
    fi
    ;;
  pe)
    dump=$("$tool" -p "$file")
    grep -q 'file format pei-i386' <<<"$dump" || { echo "not a PE32 (i386) file: $file"; exit 1; }
    # Rows of the export name table look like "[   0] _mod_descrip".
    exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                   on && /^[[:space:]]*\[ *[0-9]+\]/ { sub(/^[[:space:]]*\[ *[0-9]+\][[:space:]]*/, ""); print; next }
                   on { on = 0 }' <<<"$dump" | sort -u)
    # Rows of an import table look like "<tab>3e314<tab>   21  CloseHandle",
    # under "DLL Name: KERNEL32.dll"; a row without a name imports by ordinal.
    imports=$(awk '/DLL Name:/ { dll = $3; next }
                   dll && /^\t[0-9a-f]+\t/ { print dll, (NF >= 3 ? $3 : "(ordinal " $2 ")"); next }
                   /^[[:space:]]*$/ { dll = "" }' <<<"$dump" | sort -u)
    [ -n "$imports" ] || { echo "no import table read from $file"; exit 1; }
    echo "imports: $(wc -l <<<"$imports") functions from $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')"
    while read -r import; do
      grep -Fxq "$import" <<<"$allowed_functions" ||
        { echo "import not among the functions checked against Windows XP SP3: $import"; fail=1; }
    done <<<"$imports"
    # The file properties name the holder and year of the licence: its
    # copyright line, word for word (resource strings are UTF-16).
    copyright=$(grep -m1 '^Copyright' "$(dirname "$0")/../LICENSE")
    strings -a -el "$file" | grep -Fxq "$copyright" ||
      { echo "the DLL's file properties do not hold \"$copyright\""; fail=1; }
    # The module starts no threads, so no thread library may be linked in: the
    # link map names every archive member that went into the file.
    map=${4:-}
    [ -n "$map" ] && [ -f "$map" ] || { echo "no link map beside $file: $map"; exit 1; }
    if grep -Eq 'lib(win)?pthread\.a' "$map"; then
      echo "a thread library is linked in:"
      grep -Eo '[^ ]*lib(win)?pthread\.a\([^)]*\)' "$map" | sort -u | head -5
      fail=1
    fi
    ;;
  *) echo "usage: $0 elf NM FILE [sanitized] | pe OBJDUMP FILE MAP"; exit 2 ;;
esac

echo "exports: $(tr '\n' ' ' <<<"$exports")"
[ "$exports" = "_mod_descrip" ] || { echo "the module must export _mod_descrip and nothing else"; fail=1; }
exit $fail

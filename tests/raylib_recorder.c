/* A recording stand-in for raylib's window functions, preloaded into a child interpreter so that
 * its definitions take the place of the shipped libraylib's.
 *
 * Every call is appended as one line, "Name arg arg ...", to the file named by RECORDER_LOG: the
 * file is opened and closed per call, so lines written by the child itself in between (step
 * markers) stay in order with the calls. Whatever raylib would report comes from RECORDER_*
 * variables, read at each call, so a child can change the reported state half-way through.
 *
 * raylib.h is included so that the compiler holds every definition here to raylib's own
 * declaration: a stand-in with a different signature would record made-up arguments. */
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "raylib.h"

/* The size the window was last given, reported unless the test fixes it. */
static int screen_width, screen_height;
static bool window_open;

static FILE *open_log(void)
{
    const char *path = getenv("RECORDER_LOG");
    FILE *log = path ? fopen(path, "a") : NULL;
    if (log == NULL) {
        /* A lost record would read as a call that was never made. */
        fprintf(stderr, "raylib_recorder: cannot append to RECORDER_LOG (%s)\n", path ? path : "unset");
        abort();
    }
    return log;
}

static void record(const char *format, ...)
{
    FILE *log = open_log();
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fputc('\n', log);
    fclose(log);
}

/* A call with a text argument: the bytes go as they came, except those that would break the
 * one-line-per-call layout (controls and the backslash), which are written as \xNN. */
static void record_text(const char *call, const char *numbers, const char *text)
{
    FILE *log = open_log();
    fputs(call, log);
    fputs(numbers, log);
    fputc(' ', log);
    if (text == NULL) {
        fputs("(null)", log);
    } else {
        for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
            if (*p < 0x20 || *p == 0x7f || *p == '\\') {
                fprintf(log, "\\x%02x", *p);
            } else {
                fputc(*p, log);
            }
        }
    }
    fputc('\n', log);
    fclose(log);
}

static long reported_int(const char *name, long otherwise)
{
    const char *value = getenv(name);
    return value && *value ? strtol(value, NULL, 0) : otherwise;
}

static bool reported_bool(const char *name)
{
    return reported_int(name, 0) != 0;
}

static float reported_float(const char *name, float otherwise)
{
    const char *value = getenv(name);
    return value && *value ? strtof(value, NULL) : otherwise;
}

void SetConfigFlags(unsigned int flags) { record("SetConfigFlags %u", flags); }

void InitWindow(int width, int height, const char *title)
{
    char numbers[32];
    snprintf(numbers, sizeof numbers, " %d %d", width, height);
    record_text("InitWindow", numbers, title);
    screen_width = width;
    screen_height = height;
    window_open = true;
}

void CloseWindow(void)
{
    record("CloseWindow");
    window_open = false;
}

bool WindowShouldClose(void) { record("WindowShouldClose"); return reported_bool("RECORDER_SHOULD_CLOSE"); }
bool IsWindowReady(void) { record("IsWindowReady"); return reported_int("RECORDER_READY", window_open) != 0; }
bool IsWindowFullscreen(void) { record("IsWindowFullscreen"); return reported_bool("RECORDER_FULLSCREEN"); }
bool IsWindowHidden(void) { record("IsWindowHidden"); return reported_bool("RECORDER_HIDDEN"); }
bool IsWindowMinimized(void) { record("IsWindowMinimized"); return reported_bool("RECORDER_MINIMIZED"); }
bool IsWindowMaximized(void) { record("IsWindowMaximized"); return reported_bool("RECORDER_MAXIMIZED"); }
bool IsWindowFocused(void) { record("IsWindowFocused"); return reported_bool("RECORDER_FOCUSED"); }
bool IsWindowResized(void) { record("IsWindowResized"); return reported_bool("RECORDER_RESIZED"); }

/* As raylib answers it: true when any of the asked bits is set. */
bool IsWindowState(unsigned int flag)
{
    record("IsWindowState %u", flag);
    return ((unsigned int)reported_int("RECORDER_STATE", 0) & flag) != 0;
}

void SetWindowState(unsigned int flags) { record("SetWindowState %u", flags); }
void ClearWindowState(unsigned int flags) { record("ClearWindowState %u", flags); }
void ToggleFullscreen(void) { record("ToggleFullscreen"); }
void MaximizeWindow(void) { record("MaximizeWindow"); }
void MinimizeWindow(void) { record("MinimizeWindow"); }
void RestoreWindow(void) { record("RestoreWindow"); }
void SetWindowTitle(const char *title) { record_text("SetWindowTitle", "", title); }
void SetWindowPosition(int x, int y) { record("SetWindowPosition %d %d", x, y); }
void SetWindowMonitor(int monitor) { record("SetWindowMonitor %d", monitor); }
void SetWindowMinSize(int width, int height) { record("SetWindowMinSize %d %d", width, height); }
void SetWindowMaxSize(int width, int height) { record("SetWindowMaxSize %d %d", width, height); }

void SetWindowSize(int width, int height)
{
    record("SetWindowSize %d %d", width, height);
    screen_width = width;
    screen_height = height;
}

/* Nine significant digits tell every single-precision value apart. */
void SetWindowOpacity(float opacity) { record("SetWindowOpacity %.9g", (double)opacity); }
void SetWindowFocused(void) { record("SetWindowFocused"); }

void *GetWindowHandle(void)
{
    record("GetWindowHandle");
    return (void *)(uintptr_t)reported_int("RECORDER_HANDLE", 0);
}

int GetScreenWidth(void) { record("GetScreenWidth"); return (int)reported_int("RECORDER_SCREEN_WIDTH", screen_width); }
int GetScreenHeight(void) { record("GetScreenHeight"); return (int)reported_int("RECORDER_SCREEN_HEIGHT", screen_height); }
int GetRenderWidth(void) { record("GetRenderWidth"); return (int)reported_int("RECORDER_RENDER_WIDTH", screen_width); }
int GetRenderHeight(void) { record("GetRenderHeight"); return (int)reported_int("RECORDER_RENDER_HEIGHT", screen_height); }

Vector2 GetWindowPosition(void)
{
    record("GetWindowPosition");
    return (Vector2){reported_float("RECORDER_POSITION_X", 0.0f), reported_float("RECORDER_POSITION_Y", 0.0f)};
}

Vector2 GetWindowScaleDPI(void)
{
    record("GetWindowScaleDPI");
    return (Vector2){reported_float("RECORDER_DPI_X", 1.0f), reported_float("RECORDER_DPI_Y", 1.0f)};
}

void BeginDrawing(void) { record("BeginDrawing"); }
void EndDrawing(void) { record("EndDrawing"); }

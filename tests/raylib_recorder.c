/* A recording stand-in for the raylib functions the package calls (window, drawing, timing,
 * screenshot and input), preloaded into a child interpreter so that its definitions take the
 * place of the shipped libraylib's.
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
#include <string.h>

#include "raylib.h"
#include "rlgl.h"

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

/* ------------------------------------------------------------------------------- drawing */

/* Colours as their four channels, numbers with nine significant digits (every single-precision
 * value told apart). */
#define RGBA(c) (c).r, (c).g, (c).b, (c).a

void ClearBackground(Color color) { record("ClearBackground %d %d %d %d", RGBA(color)); }

void DrawRectangleRec(Rectangle rec, Color color)
{
    record("DrawRectangleRec %.9g %.9g %.9g %.9g %d %d %d %d", (double)rec.x, (double)rec.y, (double)rec.width,
           (double)rec.height, RGBA(color));
}

void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color)
{
    record("DrawRectangleLinesEx %.9g %.9g %.9g %.9g %.9g %d %d %d %d", (double)rec.x, (double)rec.y,
           (double)rec.width, (double)rec.height, (double)lineThick, RGBA(color));
}

void DrawCircleV(Vector2 center, float radius, Color color)
{
    record("DrawCircleV %.9g %.9g %.9g %d %d %d %d", (double)center.x, (double)center.y, (double)radius, RGBA(color));
}

void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color)
{
    record("DrawLineEx %.9g %.9g %.9g %.9g %.9g %d %d %d %d", (double)startPos.x, (double)startPos.y,
           (double)endPos.x, (double)endPos.y, (double)thick, RGBA(color));
}

void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    char numbers[80];
    snprintf(numbers, sizeof numbers, " %d %d %d %d %d %d %d", posX, posY, fontSize, RGBA(color));
    record_text("DrawText", numbers, text);
}

void DrawFPS(int posX, int posY) { record("DrawFPS %d %d", posX, posY); }

/* -------------------------------------------------------------------------------- timing */

void SetTargetFPS(int fps) { record("SetTargetFPS %d", fps); }
float GetFrameTime(void) { record("GetFrameTime"); return reported_float("RECORDER_FRAME_TIME", 0.0f); }

/* ---------------------------------------------------------------------------- screenshot */

void rlDrawRenderBatchActive(void) { record("rlDrawRenderBatchActive"); }

/* An image of the reported screen size; its pixels are never looked at. */
Image LoadImageFromScreen(void)
{
    record("LoadImageFromScreen");
    Image image = {0};
    image.width = (int)reported_int("RECORDER_SCREEN_WIDTH", screen_width);
    image.height = (int)reported_int("RECORDER_SCREEN_HEIGHT", screen_height);
    image.mipmaps = 1;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    image.data = calloc(1, 4);
    return image;
}

/* The "file" is a line of text naming the image, so a test can tell what reached the disk;
 * RECORDER_EXPORT_FAILS makes the encoder fail as raylib's does, with NULL. */
unsigned char *ExportImageToMemory(Image image, const char *fileType, int *dataSize)
{
    record("ExportImageToMemory %dx%d %s", image.width, image.height, fileType);
    *dataSize = 0;
    if (reported_bool("RECORDER_EXPORT_FAILS")) return NULL;
    char text[64];
    const int length = snprintf(text, sizeof text, "recorded %dx%d image\n", image.width, image.height);
    unsigned char *data = malloc((size_t)length);
    if (data == NULL) return NULL;
    memcpy(data, text, (size_t)length);
    *dataSize = length;
    return data;
}

void UnloadImage(Image image) { record("UnloadImage"); free(image.data); }
void MemFree(void *ptr) { record("MemFree"); free(ptr); }

/* --------------------------------------------------------------------------------- input */

/* Whether `code` is among the comma-separated numbers of the variable `name`. */
static bool listed(const char *name, int code)
{
    const char *p = getenv(name);
    while (p && *p) {
        char *end;
        const long value = strtol(p, &end, 0);
        if (end == p) break;
        if (value == code) return true;
        p = *end == ',' ? end + 1 : end;
    }
    return false;
}

bool IsKeyDown(int key) { record("IsKeyDown %d", key); return listed("RECORDER_KEYS_DOWN", key); }
bool IsKeyPressed(int key) { record("IsKeyPressed %d", key); return listed("RECORDER_KEYS_PRESSED", key); }
bool IsMouseButtonPressed(int button)
{
    record("IsMouseButtonPressed %d", button);
    return listed("RECORDER_BUTTONS_PRESSED", button);
}

Vector2 GetMousePosition(void)
{
    record("GetMousePosition");
    return (Vector2){reported_float("RECORDER_MOUSE_X", 0.0f), reported_float("RECORDER_MOUSE_Y", 0.0f)};
}

/* draw_stub: raylib's two drawing functions that bench/draw.py times, doing nothing. Preloaded
 * into a run of the bench, they take the place of raylib's for the package's calls and for the
 * ctypes calls alike, so that what is left of a call is the binding alone: the arguments
 * converted and the call made. The records are declared as raylib.h declares them. */
typedef struct Vector2 { float x, y; } Vector2;
typedef struct Rectangle { float x, y, width, height; } Rectangle;
typedef struct Color { unsigned char r, g, b, a; } Color;

void DrawRectangleRec(Rectangle rec, Color color)
{
    (void)rec;
    (void)color;
}

void DrawCircleV(Vector2 center, float radius, Color color)
{
    (void)center;
    (void)radius;
    (void)color;
}

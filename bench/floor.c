/* The floor: the least a program can do to make a kana picture. It blits
 * forty 1-bit glyphs into a 400 x 72 buffer of one byte a pixel, packs the
 * picture into a 1-bit greyscale PNG with libpng at its default settings and
 * writes it. Nothing is checked beyond what libpng needs; no fonts, no text
 * handling.
 *
 *   floor OUT.png          one picture, for whole-process timing
 *   floor --loop N         N pictures in memory; prints the median in µs
 */
#define _POSIX_C_SOURCE 199309L

#include "floor_glyphs.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kWidth = 400, kHeight = 72, kGlyphs = 40, kPerLine = 14 };

static unsigned char s_canvas[kHeight][kWidth];

struct Memory {
    unsigned char* data;
    size_t size;
    size_t capacity;
};

static void Append(png_structp png, png_bytep data, size_t length)
{
    struct Memory* out = png_get_io_ptr(png);
    if (out->size + length > out->capacity) {
        out->capacity = (out->size + length) * 2;
        out->data = realloc(out->data, out->capacity);
    }
    memcpy(out->data + out->size, data, length);
    out->size += length;
}

static void Flush(png_structp png) { (void)png; }

/* Blits glyph resource g (a 1-bit DIB, rows bottom-up) with its top-left at (x, y); returns its width. */
static int Blit(int g, int x, int y)
{
    const unsigned char* dib = kFloorGlyphs[g];
    const int width = dib[4];
    const int height = dib[8];
    for (int row = 0; row < height; ++row) {
        const unsigned char* bits = dib + 48 + (height - 1 - row) * 4;
        for (int col = 0; col < width; ++col)
            if (!(bits[col / 8] & (0x80 >> (col % 8))))
                s_canvas[y + row][x + col] = 0;
    }
    return width;
}

/* Draws the picture and returns its width. */
static int Draw(void)
{
    memset(s_canvas, 1, sizeof s_canvas);
    int right = 0;
    int x = 1;
    for (int i = 0; i < kGlyphs; ++i) {
        const int line = i / kPerLine;
        if (i % kPerLine == 0)
            x = 1;
        x += Blit((i * 7) % kFloorGlyphCount, x, 1 + 24 * line) + 2;
        if (x > right)
            right = x;
    }
    return right - 1;
}

static int Encode(int width, struct Memory* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, (png_uint_32)width, kHeight, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    unsigned char row[kWidth / 8 + 1];
    for (int y = 0; y < kHeight; ++y) {
        memset(row, 0, sizeof row);
        for (int x = 0; x < width; ++x)
            row[x / 8] |= (unsigned char)(s_canvas[y][x] << (7 - x % 8));
        png_write_row(png, row);
    }
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return 1;
}

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static int Compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--loop") == 0) {
        const int n = atoi(argv[2]) > 0 ? atoi(argv[2]) : 1;
        double* times = malloc(sizeof(double) * (size_t)n);
        for (int i = 0; i < n; ++i) {
            struct Memory out = { 0 };
            const double start = Now();
            Encode(Draw(), &out);
            times[i] = Now() - start;
            free(out.data);
        }
        qsort(times, (size_t)n, sizeof(double), Compare);
        printf("floor: draw + encode median %.1f us over %d runs\n", times[n / 2], n);
        free(times);
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: floor OUT.png | floor --loop N\n");
        return 2;
    }
    struct Memory out = { 0 };
    if (!Encode(Draw(), &out))
        return 1;
    FILE* file = fopen(argv[1], "wb");
    if (!file || fwrite(out.data, 1, out.size, file) != out.size || fclose(file) != 0)
        return 1;
    return 0;
}

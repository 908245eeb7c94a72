#!/usr/bin/env python3
"""Draws the 16 x 16 pictures of the options dialog's pages and of the quick pick's drive rows as
24-bit BMPs (magenta is transparent). Run from this folder; the ids are in ../ravo.rc."""
import math
from bitmap_canvas import (BLACK, BLUE, DARK, GREEN, GREY, LIGHT, ORANGE, RED, SIDE, WHITE, YELLOW, blank,
                           frame, line, put, rect, save)


def folder(p, x0, y0, x1, y1):
    rect(p, x0, y0 + 1, x0 + 5, y0 + 2, ORANGE)
    rect(p, x0, y0 + 2, x1, y1, YELLOW)
    frame(p, x0, y0 + 2, x1, y1, ORANGE)


def folders():
    p = blank()
    folder(p, 3, 1, 15, 10)
    folder(p, 0, 5, 12, 14)
    return p


def notes():
    # Two eighth notes on a beam.
    p = blank()
    for x in (3, 11):
        rect(p, x - 2, 11, x, 13, BLACK)
        rect(p, x, 3, x, 12, BLACK)
    rect(p, 3, 2, 11, 4, BLACK)
    return p


def mixer():
    # Three faders with their knobs at different heights.
    p = blank()
    for x, knob in ((3, 4), (8, 9), (13, 6)):
        rect(p, x, 1, x, 14, DARK)
        rect(p, x - 2, knob, x + 2, knob + 2, BLUE)
        frame(p, x - 2, knob, x + 2, knob + 2, BLACK)
    return p


def buffers():
    # A stack of three blocks.
    p = blank()
    for i, c in enumerate((GREEN, BLUE, ORANGE)):
        y = 2 + i * 4
        rect(p, 2, y, 13, y + 3, c)
        frame(p, 2, y, 13, y + 3, DARK)
    return p


def converter():
    # Two pages with an arrow from the left one to the right one.
    p = blank()
    rect(p, 0, 2, 5, 13, WHITE)
    frame(p, 0, 2, 5, 13, DARK)
    rect(p, 10, 2, 15, 13, WHITE)
    frame(p, 10, 2, 15, 13, DARK)
    line(p, 6, 7, 9, 7, GREEN)
    line(p, 6, 8, 9, 8, GREEN)
    line(p, 8, 5, 9, 7, GREEN)
    line(p, 8, 10, 9, 8, GREEN)
    return p


def undo():
    # A curved arrow turning back to the left.
    p = blank()
    for i in range(60):
        a = math.radians(-60 + 240 * i / 59)
        put(p, round(8 + 5 * math.cos(a)), round(9 - 5 * math.sin(a)), BLUE)
        put(p, round(8 + 4 * math.cos(a)), round(9 - 4 * math.sin(a)), BLUE)
    for d in range(4):
        line(p, 1 + d, 9 - d, 1 + d, 9 + d, BLUE)
    return p


def performance():
    # A gauge with its needle far up.
    p = blank()
    for i in range(80):
        a = math.radians(180 * i / 79)
        put(p, round(8 + 7 * math.cos(a)), round(11 - 7 * math.sin(a)), DARK)
    rect(p, 1, 11, 15, 12, DARK)
    line(p, 8, 11, 13, 6, RED)
    line(p, 8, 10, 12, 6, RED)
    rect(p, 7, 10, 9, 12, BLACK)
    return p


def bars():
    # A window with a menu bar and a row of buttons.
    p = blank()
    rect(p, 0, 1, 15, 14, WHITE)
    frame(p, 0, 1, 15, 14, DARK)
    rect(p, 1, 2, 14, 3, BLUE)
    for x in (2, 6, 10):
        rect(p, x, 5, x + 2, 7, GREY)
    return p


def tabs():
    # Three tabs over a page, the middle one in front.
    p = blank()
    rect(p, 0, 6, 15, 14, WHITE)
    frame(p, 0, 6, 15, 14, DARK)
    for x0, c in ((0, LIGHT), (10, LIGHT), (5, WHITE)):
        rect(p, x0, 2, x0 + 5, 6, c)
        frame(p, x0, 2, x0 + 5, 6, DARK)
    rect(p, 6, 6, 9, 6, WHITE)
    return p


def keys():
    # A key cap with a letter.
    p = blank()
    rect(p, 1, 2, 14, 13, LIGHT)
    frame(p, 1, 2, 14, 13, DARK)
    rect(p, 3, 3, 12, 10, WHITE)
    line(p, 5, 9, 7, 4, BLACK)
    line(p, 8, 4, 10, 9, BLACK)
    rect(p, 6, 7, 9, 7, BLACK)
    return p


def colours():
    # Four colour squares.
    p = blank()
    for (x, y), c in (((1, 1), RED), ((8, 1), GREEN), ((1, 8), BLUE), ((8, 8), YELLOW)):
        rect(p, x, y, x + 6, y + 6, c)
        frame(p, x, y, x + 6, y + 6, DARK)
    return p


def drive():
    # A drive: a grey box with a slot and a green light.
    p = blank()
    rect(p, 0, 5, 15, 11, LIGHT)
    frame(p, 0, 5, 15, 11, DARK)
    rect(p, 2, 7, 9, 8, DARK)
    rect(p, 12, 8, 13, 9, GREEN)
    return p


save('options_folders.bmp', folders())
save('options_notes.bmp', notes())
save('options_mixer.bmp', mixer())
save('options_buffers.bmp', buffers())
save('options_converter.bmp', converter())
save('options_undo.bmp', undo())
save('options_performance.bmp', performance())
save('options_bars.bmp', bars())
save('options_tabs.bmp', tabs())
save('options_keys.bmp', keys())
save('options_colours.bmp', colours())
save('drive.bmp', drive())

#!/usr/bin/env python3
"""Writes Pictrel's Qt Linguist files (English, Traditional and Simplified Chinese).

The source texts are collected from the editor's sources (the translate and tr calls and
the table macros); the Chinese texts are kept here, by source text. Run from the top of
the tree: python3 resources/pictrel/tools/make_translations.py
"""
import html
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[3]
OUT = ROOT / "resources" / "pictrel" / "translations"

# source text -> (Traditional, Simplified)
ZH = {
    # menus
    "&File": ("檔案(&F)", "文件(&F)"),
    "&Edit": ("編輯(&E)", "编辑(&E)"),
    "&View": ("檢視(&V)", "查看(&V)"),
    "&Image": ("Pictrel(&I)", "Pictrel(&I)"),
    "Colors": ("色彩(&C)", "颜色(&C)"),
    "&Window": ("視窗(&W)", "窗口(&W)"),
    "Tools": ("工具", "工具"),
    "&New\tCtrl+N": ("新增(&N)\tCtrl+N", "新建(&N)\tCtrl+N"),
    "&Open...\tCtrl+O": ("開啟(&O)...\tCtrl+O", "打开(&O)...\tCtrl+O"),
    "&Close": ("關閉(&C)", "关闭(&C)"),
    "&Save\tCtrl+S": ("儲存(&S)\tCtrl+S", "保存(&S)\tCtrl+S"),
    "Save &As...": ("另存新檔(&A)...", "另存为(&A)..."),
    "Select Source...": ("選擇來源...", "选择来源..."),
    "Acquire...": ("擷取影像...", "获取图像..."),
    "&Print...\tCtrl+P": ("列印(&P)...\tCtrl+P", "打印(&P)...\tCtrl+P"),
    "Print Pre&view": ("預覽列印(&V)", "打印预览(&V)"),
    "P&rint Setup...": ("列印設定(&R)...", "打印设置(&R)..."),
    "Recent File": ("最近的檔案", "最近的文件"),
    "E&xit": ("結束(&X)", "退出(&X)"),
    "&Undo\tCtrl+Z": ("復原(&U)\tCtrl+Z", "撤销(&U)\tCtrl+Z"),
    "Redo\tCtrl+Y": ("重做\tCtrl+Y", "重做\tCtrl+Y"),
    "&Copy\tCtrl+C": ("複製(&C)\tCtrl+C", "复制(&C)\tCtrl+C"),
    "&Paste\tCtrl+V": ("貼上(&P)\tCtrl+V", "粘贴(&P)\tCtrl+V"),
    "&Toolbar": ("工具列(&T)", "工具栏(&T)"),
    "&Status Bar": ("狀態列(&S)", "状态栏(&S)"),
    "Full Screen": ("全螢幕", "全屏"),
    "Move": ("移動", "移动"),
    "Select": ("選取", "选择"),
    "Zoom": ("縮放", "缩放"),
    "Text": ("文字", "文字"),
    "Tracker": ("矩形選取", "矩形选择"),
    "Flood Fill": ("填滿", "填充"),
    "Str&etch mode": ("延展模式(&E)", "拉伸模式(&E)"),
    "Smooth": ("平滑", "平滑"),
    "Zoom In\t+": ("放大\t+", "放大\t+"),
    "Zoom Out\t-": ("縮小\t-", "缩小\t-"),
    "Normal Viewing (1:1)\t/": ("原始大小 (1:1)\t/", "原始大小 (1:1)\t/"),
    "Previous Frame": ("上一個畫格", "上一帧"),
    "Next Frame": ("下一個畫格", "下一帧"),
    "Play Animation": ("播放動畫", "播放动画"),
    "Mirror": ("左右翻轉", "左右翻转"),
    "Flip": ("上下翻轉", "上下翻转"),
    "Rotate Left": ("向左旋轉", "向左旋转"),
    "Rotate Right": ("向右旋轉", "向右旋转"),
    "Rotate...": ("旋轉...", "旋转..."),
    "Resample...": ("重新取樣...", "重新采样..."),
    "Canvas Size...": ("畫布大小...", "画布大小..."),
    "Skew...": ("傾斜...", "倾斜..."),
    "Crop": ("裁切", "裁剪"),
    "Remove Selection": ("取消選取", "取消选择"),
    "Opacity...": ("不透明度...", "不透明度..."),
    "Options...": ("選項...", "选项..."),
    "Negative": ("負片", "负片"),
    "Gray Scale": ("灰階", "灰度"),
    "Dither...": ("抖動...", "抖动..."),
    "Threshold...": ("臨界值...", "阈值..."),
    "Adaptive Threshold": ("自適應臨界值", "自适应阈值"),
    "Lighten": ("調亮", "调亮"),
    "Darken": ("調暗", "调暗"),
    "More Contrast": ("增加對比", "增加对比度"),
    "Less Contrast": ("降低對比", "降低对比度"),
    "More Saturation (hsl)": ("增加飽和度 (hsl)", "增加饱和度 (hsl)"),
    "More Saturation (yuv)": ("增加飽和度 (yuv)", "增加饱和度 (yuv)"),
    "Less Saturation": ("降低飽和度", "降低饱和度"),
    "Decrease Bpp...": ("降低色彩深度...", "降低颜色深度..."),
    "Increase Bpp...": ("提高色彩深度...", "提高颜色深度..."),
    "Count Colors ...": ("計算色彩數目 ...", "计算颜色数目 ..."),
    "&New Window": ("開新視窗(&N)", "新建窗口(&N)"),
    "&Cascade": ("重疊顯示(&C)", "层叠(&C)"),
    "Tile &Horizontally": ("水平並排(&H)", "水平平铺(&H)"),
    "Tile &Vertically": ("垂直並排(&V)", "垂直平铺(&V)"),
    "&Arrange Icons": ("排列圖示(&A)", "排列图标(&A)"),
    "Close All": ("全部關閉", "全部关闭"),
    "Duplicate\tCtrl+D": ("複製影像\tCtrl+D", "复制图像\tCtrl+D"),
    # document types (the texts given for the Chinese builds, the same in both)
    "Supported files": ("支持文件", "支持文件"),
    "ICO CUR files": ("ICO 文件", "ICO 文件"),
    "WMF EMF files": ("WMF 文件", "WMF 文件"),
    "Open image file": ("打开图像文件", "打开图像文件"),
    "Save image file": ("保存图像文件", "保存图像文件"),
    "Talvery Co. ": ("Quorvant", "Quorvant"),
    # frame, status and messages
    "Pictrel": ("Pictrel", "Pictrel"),
    "pictrel": ("pictrel", "pictrel"),
    "Ready": ("就緒", "就绪"),
    "Standard": ("標準", "标准"),
    "Image": ("影像", "图像"),
    "Histogram": ("色階分佈圖", "直方图"),
    "Time (s): %1": ("時間 (秒): %1", "时间 (秒): %1"),
    "File with %1 images. Read all?": ("檔案含有 %1 張影像。全部讀取嗎?", "文件包含 %1 幅图像。全部读取吗?"),
    "Play animation?": ("播放動畫嗎?", "播放动画吗?"),
    "The image will be saved as a true color GIF!\nThis is ok for Pictrel, but not for many other programs.\n"
    "For better compatibility, please use DecreaseBpp to 8 bits or less.":
        ("影像將儲存為全彩 GIF!\nPictrel 可以讀取,但許多其他程式不行。\n為了相容,請先用「降低色彩深度」降到 8 位元或更少。",
         "图像将保存为真彩色 GIF!\nPictrel 可以读取,但许多其他程序不行。\n为了兼容,请先用“降低颜色深度”降到 8 位或更少。"),
    "Cannot create a file in %1.": ("無法在 %1 中建立檔案。", "无法在 %1 中创建文件。"),
    "Cannot write %1: %2": ("無法寫入 %1: %2", "无法写入 %1: %2"),
    "Save changes to %1?": ("要儲存對 %1 的變更嗎?", "是否保存对 %1 的更改?"),
    "Please enter an integer.": ("請輸入整數。", "请输入整数。"),
    "Please enter a positive integer.": ("請輸入正整數。", "请输入正整数。"),
    "Please enter an integer between 0 and 255.": ("請輸入 0 到 255 之間的整數。", "请输入 0 到 255 之间的整数。"),
    "Please enter a number.": ("請輸入數字。", "请输入数字。"),
    "Please enter an integer between %1 and %2.": ("請輸入 %1 到 %2 之間的整數。", "请输入 %1 到 %2 之间的整数。"),
    "Please enter a number between %1 and %2.": ("請輸入 %1 到 %2 之間的數字。", "请输入 %1 到 %2 之间的数字。"),
    "Please enter no more than %1 characters.": ("請輸入不超過 %1 個字元。", "请输入不超过 %1 个字符。"),
}

# "<FMT> files" -> "<FMT> 文件" for the remaining rows of the document-type table.
FORMAT_ROW = re.compile(r"^([A-Z0-9]+) files$")

LITERAL = r'"((?:[^"\\]|\\.)*)"'
PATTERNS = [
    (re.compile(r'QT_TRANSLATE_NOOP\(\s*"([^"]+)",\s*((?:' + LITERAL + r'\s*)+)\)'), None),
    (re.compile(r'translate\(\s*"([^"]+)",\s*((?:' + LITERAL + r'\s*)+)[,)]'), None),
    (re.compile(r'\bM\(\s*((?:' + LITERAL + r'\s*)+)\)'), "Menu"),
    (re.compile(r'\bP\(\s*((?:' + LITERAL + r'\s*)+)\)'), "Prompts"),
    (re.compile(r'\bTr\(\s*((?:' + LITERAL + r'\s*)+)\)'), "DataExchange"),
    (re.compile(r'\btr\(\s*((?:' + LITERAL + r'\s*)+)\)'), "class"),
]
CLASS_OF_FILE = {"main_frame.cpp": "CMainFrame", "logo_client.cpp": "CLogoClientWnd", "pictrel_app.cpp": "CPictrelApp"}


def unescape(body):
    parts = re.findall(LITERAL, body)
    text = "".join(parts)
    return text.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def collect():
    found = {}
    for path in sorted(list((ROOT / "editor").glob("*.cpp")) + list((ROOT / "editor" / "framework").glob("*.cpp"))):
        src = path.read_text(encoding="utf-8")
        for regex, ctx in PATTERNS:
            for m in regex.finditer(src):
                if ctx is None:
                    context, body = m.group(1), m.group(2)
                elif ctx == "class":
                    context, body = CLASS_OF_FILE.get(path.name), m.group(1)
                    if context is None:
                        continue
                else:
                    context, body = ctx, m.group(1)
                found.setdefault(context, [])
                text = unescape(body)
                if text not in found[context]:
                    found[context].append(text)
    return found


def translation(text, which):
    if text in ZH:
        return ZH[text][which]
    m = FORMAT_ROW.match(text)
    if m:
        return m.group(1) + " 文件"
    return None


def write(found, lang, which):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>", f'<TS version="2.1" language="{lang}">']
    for context in sorted(found):
        out.append("<context>")
        out.append(f"    <name>{context}</name>")
        for text in found[context]:
            out.append("    <message>")
            out.append(f"        <source>{html.escape(text, quote=False)}</source>")
            tr = None if which is None else translation(text, which)
            if tr is None:
                out.append('        <translation type="unfinished"></translation>' if which is not None
                           else "        <translation></translation>")
            else:
                out.append(f"        <translation>{html.escape(tr, quote=False)}</translation>")
            out.append("    </message>")
        out.append("</context>")
    out.append("</TS>")
    (OUT / f"pictrel_{lang}.ts").write_text("\n".join(out) + "\n", encoding="utf-8")


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    found = collect()
    write(found, "en", None)
    write(found, "zh_TW", 0)
    write(found, "zh_CN", 1)
    total = sum(len(v) for v in found.values())
    print(f"{total} texts in {len(found)} contexts", file=sys.stderr)


if __name__ == "__main__":
    main()

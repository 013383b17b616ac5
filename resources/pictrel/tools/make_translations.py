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
    # status prompts (the texts of the commands of later work stay English until they come)
    'Create a new image window\nNew': ('建立新的影像視窗\n新增', '新建图像窗口\n新建'),
    'Open an image file\nOpen': ('開啟影像檔\n開啟', '打开图像文件\n打开'),
    'Close the active image\nClose': ('關閉目前的影像\n關閉', '关闭当前图像\n关闭'),
    'Save the active image\nSave': ('儲存目前的影像\n儲存', '保存当前图像\n保存'),
    'Save the active image under a new name and type\nSave As': ('以新的名稱和類型儲存目前的影像\n另存新檔', '以新的名称和类型保存当前图像\n另存为'),
    'Print the active image\nPrint': ('列印目前的影像\n列印', '打印当前图像\n打印'),
    'Show the printed page\nPrint Preview': ('顯示列印的頁面\n預覽列印', '显示打印页面\n打印预览'),
    'Choose the printer and the paper\nPrint Setup': ('選擇印表機和紙張\n列印設定', '选择打印机和纸张\n打印设置'),
    'Open this image': ('開啟這個影像', '打开此图像'),
    'Quit the program\nExit': ('結束程式\n結束', '退出程序\n退出'),
    'Choose the scanner to acquire from\nSelect Source': ('選擇要擷取影像的掃描器\n選擇來源', '选择要获取图像的扫描仪\n选择来源'),
    'Acquire images from the scanner\nAcquire': ('從掃描器擷取影像\n擷取', '从扫描仪获取图像\n获取'),
    'Undo the last change\nUndo': ('復原上一個變更\n復原', '撤销上一次更改\n撤销'),
    'Redo the change undone last\nRedo': ('重做上一個復原的變更\n重做', '重做上一次撤销的更改\n重做'),
    'Copy the image or its selection to the clipboard\nCopy': ('將影像或選取範圍複製到剪貼簿\n複製', '将图像或选区复制到剪贴板\n复制'),
    "Open the clipboard's image as a new image\nPaste": ('將剪貼簿的影像開成新影像\n貼上', '将剪贴板中的图像打开为新图像\n粘贴'),
    'Show or hide the toolbar\nToggle Toolbar': ('顯示或隱藏工具列\n工具列', '显示或隐藏工具栏\n工具栏'),
    'Show or hide the status bar\nToggle Status Bar': ('顯示或隱藏狀態列\n狀態列', '显示或隐藏状态栏\n状态栏'),
    'Use the whole screen for the images\nFull Screen': ('以整個螢幕顯示影像\n全螢幕', '用整个屏幕显示图像\n全屏'),
    'Drag the image to scroll it\nMove': ('拖曳影像以捲動\n移動', '拖动图像以滚动\n移动'),
    'Left = Free Hand /  Left+Shift = Rect --> Right = Rotate / Right+CTRL = Move\nSelect': ('左鍵 = 手繪 / 左鍵+Shift = 矩形 --> 右鍵 = 旋轉 / 右鍵+CTRL = 移動\n選取', '左键 = 手绘 / 左键+Shift = 矩形 --> 右键 = 旋转 / 右键+CTRL = 移动\n选择'),
    'Left click zooms in, right click zooms out\nZoom': ('左鍵放大,右鍵縮小\n縮放', '左键放大,右键缩小\n缩放'),
    'Click to place the text box\nText': ('按一下放置文字方塊\n文字', '单击放置文本框\n文字'),
    'Drag a rectangle selection\nTracker': ('拖曳矩形選取範圍\n矩形選取', '拖动矩形选区\n矩形选择'),
    'Click to fill an area\nFlood Fill': ('按一下填滿區域\n填滿', '单击填充区域\n填充'),
    'Stretch the image over the window\nStretch': ('將影像延展到整個視窗\n延展', '将图像拉伸到整个窗口\n拉伸'),
    'Smooth the scaled image\nSmooth': ('平滑縮放後的影像\n平滑', '平滑缩放后的图像\n平滑'),
    'Enlarge the view\nZoom In': ('放大檢視\n放大', '放大视图\n放大'),
    'Reduce the view\nZoom Out': ('縮小檢視\n縮小', '缩小视图\n缩小'),
    'Show the image at its pixel size\nNormal Viewing': ('以像素大小顯示影像\n原始大小', '以像素大小显示图像\n原始大小'),
    'Show the previous frame\nPrevious Frame': ('顯示上一個畫格\n上一個畫格', '显示上一帧\n上一帧'),
    'Show the next frame\nNext Frame': ('顯示下一個畫格\n下一個畫格', '显示下一帧\n下一帧'),
    'Play the frames as an animation\nPlay Animation': ('以動畫播放畫格\n播放動畫', '以动画播放各帧\n播放动画'),
    'Mirror the image left to right\nMirror': ('將影像左右翻轉\n左右翻轉', '将图像左右翻转\n左右翻转'),
    'Flip the image upside down\nFlip': ('將影像上下翻轉\n上下翻轉', '将图像上下翻转\n上下翻转'),
    'Turn the image a quarter to the left\nRotate Left': ('將影像向左旋轉 90 度\n向左旋轉', '将图像向左旋转 90 度\n向左旋转'),
    'Turn the image a quarter to the right\nRotate Right': ('將影像向右旋轉 90 度\n向右旋轉', '将图像向右旋转 90 度\n向右旋转'),
    'Rotate the image by an angle\nRotate': ('依角度旋轉影像\n旋轉', '按角度旋转图像\n旋转'),
    "Change the image's size in pixels\nResample": ('變更影像的像素大小\n重新取樣', '更改图像的像素大小\n重新采样'),
    'Enlarge the canvas around the image\nCanvas Size': ('擴大影像周圍的畫布\n畫布大小', '扩大图像周围的画布\n画布大小'),
    'Slant the image\nSkew': ('傾斜影像\n傾斜', '倾斜图像\n倾斜'),
    'Cut the image to its selection\nCrop': ('將影像裁切為選取範圍\n裁切', '将图像裁剪为选区\n裁剪'),
    'Remove the selection\nRemove Selection': ('取消選取範圍\n取消選取', '取消选区\n取消选择'),
    "Opacity": ('不透明度', '不透明度'),
    'Codec settings and image information\nOptions': ('編碼設定與影像資訊\n選項', '编码设置与图像信息\n选项'),
    'Invert the colours\nNegative': ('反轉色彩\n負片', '反转颜色\n负片'),
    'Turn the image into shades of grey\nGray Scale': ('將影像轉為灰階\n灰階', '将图像转为灰度\n灰度'),
    'Reduce the image to black and white with a dither\nDither': ('以抖動將影像轉為黑白\n抖動', '以抖动将图像转为黑白\n抖动'),
    'Threshold\nThreshold': ('臨界值\n臨界值', '阈值\n阈值'),
    'Black and white with a local threshold\nAdaptive Threshold': ('以局部臨界值轉為黑白\n自適應臨界值', '按局部阈值转为黑白\n自适应阈值'),
    'Make the image lighter\nLighten': ('讓影像變亮\n調亮', '使图像变亮\n调亮'),
    'Make the image darker\nDarken': ('讓影像變暗\n調暗', '使图像变暗\n调暗'),
    'Raise the contrast\nMore Contrast': ('提高對比\n增加對比', '提高对比度\n增加对比度'),
    'Lower the contrast\nLess Contrast': ('降低對比\n降低對比', '降低对比度\n降低对比度'),
    'Stronger colours (HSL)\nMore Saturation (hsl)': ('色彩更鮮豔 (HSL)\n增加飽和度 (hsl)', '颜色更鲜艳 (HSL)\n增加饱和度 (hsl)'),
    'Stronger colours (YUV)\nMore Saturation (yuv)': ('色彩更鮮豔 (YUV)\n增加飽和度 (yuv)', '颜色更鲜艳 (YUV)\n增加饱和度 (yuv)'),
    'Paler colours\nLess Saturation': ('色彩更淡\n降低飽和度', '颜色更淡\n降低饱和度'),
    'Fewer bits per pixel\nDecrease Bpp': ('減少每像素位元數\n降低色彩深度', '减少每像素位数\n降低颜色深度'),
    'More bits per pixel\nIncrease Bpp': ('增加每像素位元數\n提高色彩深度', '增加每像素位数\n提高颜色深度'),
    'Count the colours of the image\nCount Colors': ('計算影像的色彩數目\n計算色彩數目', '计算图像的颜色数目\n计算颜色数目'),
    'Soften the image\nSoften': ('柔化影像\n柔化', '柔化图像\n柔化'),
    'Gaussian blur 3x3\nGaussian 3x3': ('高斯模糊 3x3\n高斯 3x3', '高斯模糊 3x3\n高斯 3x3'),
    'Sharpen the image\nSharpen': ('銳利化影像\n銳利化', '锐化图像\n锐化'),
    'Blur the flat areas only\nSelective Blur': ('只模糊平坦區域\n選擇性模糊', '只模糊平坦区域\n选择性模糊'),
    'Sharpen with an unsharp mask\nUnsharp Mask': ('以遮色片銳利化\n遮色片銳利化', '用USM锐化\nUSM 锐化'),
    'Erode the image\nErode': ('侵蝕影像\n侵蝕', '腐蚀图像\n腐蚀'),
    'Dilate the image\nDilate': ('擴張影像\n擴張', '膨胀图像\n膨胀'),
    'Open another window on the active image\nNew Window': ('為目前的影像開啟另一個視窗\n開新視窗', '为当前图像打开另一个窗口\n新建窗口'),
    'Arrange the windows overlapping\nCascade Windows': ('重疊排列視窗\n重疊顯示', '层叠排列窗口\n层叠'),
    'Arrange the windows as rows\nTile Horizontally': ('將視窗排成橫列\n水平並排', '将窗口排成行\n水平平铺'),
    'Arrange the windows as columns\nTile Vertically': ('將視窗排成直欄\n垂直並排', '将窗口排成列\n垂直平铺'),
    'Line up the minimised windows at the bottom\nArrange Icons': ('將最小化的視窗排在底部\n排列圖示', '将最小化的窗口排在底部\n排列图标'),
    'Close all': ('全部關閉', '全部关闭'),
    'Open a copy of the active image\nDuplicate': ('開啟目前影像的複本\n複製影像', '打开当前图像的副本\n复制图像'),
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
    # the worker's commands, undo and duplicate (the Undo count is the same in both builds)
    "Undo (%d)\tCtrl+Z": ("撤销 (%d)\tCtrl+Z", "撤销 (%d)\tCtrl+Z"),
    "Copy %1 of %2": ("%2 的複本 %1", "%2 的副本 %1"),
    "Cannot start the command: no thread is available.": ("無法啟動命令:沒有可用的執行緒。", "无法启动命令:没有可用的线程。"),
    "Save changes to %1?": ("要儲存對 %1 的變更嗎?", "是否保存对 %1 的更改?"),
    "Please enter an integer.": ("請輸入整數。", "请输入整数。"),
    "Please enter a positive integer.": ("請輸入正整數。", "请输入正整数。"),
    "Please enter an integer between 0 and 255.": ("請輸入 0 到 255 之間的整數。", "请输入 0 到 255 之间的整数。"),
    "Please enter a number.": ("請輸入數字。", "请输入数字。"),
    "Please enter an integer between %1 and %2.": ("請輸入 %1 到 %2 之間的整數。", "请输入 %1 到 %2 之间的整数。"),
    "Please enter a number between %1 and %2.": ("請輸入 %1 到 %2 之間的數字。", "请输入 %1 到 %2 之间的数字。"),
    "Please enter no more than %1 characters.": ("請輸入不超過 %1 個字元。", "请输入不超过 %1 个字符。"),
}

# Texts that read differently in one context: (context, source) -> (Traditional, Simplified).
# The view's context menu labels some commands otherwise than the main menu does.
ZH_CONTEXT = {
    ("ContextMenu", "Rotate..."): ("自由旋轉", "自由旋转"),
    ("ContextMenu", "Skew..."): ("扭轉設定", "扭曲..."),
    ("ContextMenu", "Dither..."): ("抖動", "抖动"),
    ("ContextMenu", "Resample..."): ("影像大小調整…", "图像大小调整..."),
    ("ContextMenu", "Canvas Size..."): ("畫布大小調整…", "画布大小调整..."),
    ("ContextMenu", "Crop"): ("裁剪", "裁剪"),
    ("ContextMenu", "Decrease Bpp..."): ("减少顏色深度…", "减少颜色深度..."),
    ("ContextMenu", "Increase Bpp..."): ("添加顏色深度…", "添加颜色深度..."),
    ("ContextMenu", "Count Colors ..."): ("計算顏色數目…", "计算颜色数目 ..."),
    # The main menu's labels of the Image and Colors dialog commands.
    ("Menu", "Rotate..."): ("自由旋轉…", "自由旋转..."),
    ("Menu", "Resample..."): ("影像大小調整…", "图像大小调整..."),
    ("Menu", "Skew..."): ("扭轉設定", "扭转..."),
    ("Menu", "Canvas Size..."): ("畫布大小調整…", "画布大小调整..."),
    ("Menu", "Crop"): ("裁剪", "裁剪"),
    ("Menu", "Decrease Bpp..."): ("减少顏色深度…", "减少颜色深度..."),
    ("Menu", "Increase Bpp..."): ("添加顏色深度…", "添加颜色深度..."),
    ("Menu", "Count Colors ..."): ("計算顏色數目…", "计算颜色数目 ..."),
    # Rotate (template 132); its list items stay English.
    ("CRotateDlg", "Rotate"): ("任意角旋轉", "任意角旋转"),
    ("CRotateDlg", "OK"): ("確認", "确认"),
    ("CRotateDlg", "Cancel"): ("取消", "取消"),
    ("CRotateDlg", "Angle [degrees]"): ("角度[百分比]", "角度 [百分比]"),
    ("CRotateDlg", "Interpolation method"): ("插補方法", "插补方法"),
    ("CRotateDlg", "Overflow method"): ("溢出方法", "溢出方法"),
    ("CRotateDlg", "Keep original size"): ("保持原始大小", "保持原始大小"),
    # Resample (template 139); its list and "Interpolation:" stay English.
    ("CResampleDlg", "Resample"): ("影像大小調整", "图像大小调整"),
    ("CResampleDlg", "OK"): ("確定", "确定"),
    ("CResampleDlg", "Cancel"): ("取消", "取消"),
    ("CResampleDlg", "New size:"): ("重定影像點數：", "重定图像像素:"),
    ("CResampleDlg", "Size factor"): ("放大倍數：", "放大倍数:"),
    ("CResampleDlg", "Pixel Width x Height"): ("點數寬x高", "像素 宽 x 高"),
    ("CResampleDlg", "Maintain original aspect ratio"): ("約束比例", "约束比例"),
    # Skew (template 167).
    ("CSkewDlg", "Skew"): ("扭轉設定", "扭转设置"),
    ("CSkewDlg", "OK"): ("確定", "确定"),
    ("CSkewDlg", "Cancel"): ("取消", "取消"),
    ("CSkewDlg", "Enable interpolation"): ("自動補差", "自动补差"),
    ("CSkewDlg", "Pivot"): ("中心點", "中心点"),
    ("CSkewDlgGroup", "Skew"): ("偏斜", "偏斜"),
    ("CSkewDlg", "Angle"): ("角度", "角度"),
    ("CSkewDlg", "Slope"): ("斜面", "斜面"),
    # Expand Canvas (template 173).
    ("CExpandCanvasDlg", "Expand Canvas"): ("畫布調整大小", "调整画布大小"),
    ("CExpandCanvasDlg", "OK"): ("確認", "确认"),
    ("CExpandCanvasDlg", "Cancel"): ("取消", "取消"),
    ("CExpandCanvasDlg", "New dimension"): ("新尺寸", "新尺寸"),
    ("CExpandCanvasDlg", "Enlarge sides"): ("放大邊框", "放大边框"),
    ("CExpandCanvasDlg", "Width"): ("寬度", "宽度"),
    ("CExpandCanvasDlg", "Height"): ("高度", "高度"),
    ("CExpandCanvasDlg", "Left"): ("左", "左"),
    ("CExpandCanvasDlg", "Right"): ("右", "右"),
    ("CExpandCanvasDlg", "Top"): ("上", "上"),
    ("CExpandCanvasDlg", "Bottom"): ("下", "下"),
    ("CExpandCanvasDlg", "Center Horizontal"): ("水准居中", "水平居中"),
    ("CExpandCanvasDlg", "Center Vertical"): ("垂直居中", "垂直居中"),
    ("CExpandCanvasDlg", "Background"): ("背景色", "背景色"),
    ("CExpandCanvasDlg", "Use image background"): ("使用圖片背景色", "使用图片背景色"),
    ("CExpandCanvasDlg", "Keep Ratio"): ("保持比例", "保持比例"),
    # Decrease Bpp (template 143) and its count message.
    ("CDecreaseBppDlg", "Decrease Bpp"): ("减少顏色深度", "减少颜色深度"),
    ("CDecreaseBppDlg", "OK"): ("確定", "确定"),
    ("CDecreaseBppDlg", "Cancel"): ("取消", "取消"),
    ("CDecreaseBppDlg", "Bpp"): ("顏色深度(比特)", "颜色深度(位)"),
    ("CDecreaseBppDlg", "Palette"): ("調色板", "调色板"),
    ("CDecreaseBppDlg", "Standard"): ("標準", "标准"),
    ("CDecreaseBppDlg", "Optimized"): ("優化", "优化"),
    ("CDecreaseBppDlg", " Error Diffusion"): ("錯誤擴散", "错误扩散"),
    ("CDecreaseBppDlg", "Limit max colors:"): ("限制最大顏色：", "限制最大颜色:"),
    ("CPictrelDoc", "The number of colors in the active image is: %1"): ("图像的颜色数目为: %1", "图像的颜色数目为: %1"),
    ("CPictrelDoc", "Not enough memory to count the colors."): ("記憶體不足,無法計算顏色數目。", "内存不足,无法计算颜色数目。"),
    # Increase Bpp (template 144); Dither (147) and Add Shadow (175) are English everywhere.
    ("CIncreaseBppDlg", "Increase Bpp"): ("影像深度設定", "图像深度设置"),
    ("CIncreaseBppDlg", "OK"): ("確認", "确认"),
    ("CIncreaseBppDlg", "Cancel"): ("取消", "取消"),
    ("CIncreaseBppDlg", "Bpp"): ("影像深度(比特)", "图像深度(位)"),
    # Threshold (template 148).
    ("CThresholdDlg", "Threshold"): ("臨界值", "阈值"),
    ("CThresholdDlg", "OK"): ("確定", "确定"),
    ("CThresholdDlg", "Cancel"): ("取消", "取消"),
    ("CThresholdDlg", "Level [0 ... 255]"): ("臨界值 [0 ... 255]", "阈值 [0 ... 255]"),
    ("CThresholdDlg", "Mean lightness level = "): ("平均亮度 = ", "平均亮度 = "),
    ("CThresholdDlg", "Optimal threshold level = "): ("最佳臨界值 = ", "最佳阈值 = "),
    ("CThresholdDlg", "Optimal thresh. with mask = "): ("遮罩最佳臨界值 = ", "掩码最佳阈值 = "),
    ("CThresholdDlg", "Preserve colors less than the threshold"): ("保留低於臨界值的顏色", "保留低于阈值的颜色"),
}

# "<FMT> files" -> "<FMT> 文件" for the remaining rows of the document-type table.
FORMAT_ROW = re.compile(r"^([A-Z0-9]+) files$")

LITERAL = r'"((?:[^"\\]|\\.)*)"'
PATTERNS = [
    (re.compile(r'QT_TRANSLATE_NOOP\(\s*"([^"]+)",\s*((?:' + LITERAL + r'\s*)+)\)'), None),
    (re.compile(r'translate\(\s*"([^"]+)",\s*((?:' + LITERAL + r'\s*)+)[,)]'), None),
    (re.compile(r'\bM\(\s*((?:' + LITERAL + r'\s*)+)\)'), "Menu"),
    (re.compile(r'\bP\(\s*((?:' + LITERAL + r'\s*)+)\)'), "Prompts"),
    (re.compile(r'\bCM\(\s*((?:' + LITERAL + r'\s*)+)\)'), "ContextMenu"),
    (re.compile(r'\bTr\(\s*((?:' + LITERAL + r'\s*)+)\)'), "DataExchange"),
    (re.compile(r'\btr\(\s*((?:' + LITERAL + r'\s*)+)\)'), "class"),
]
# Files whose Tr() helper translates in a context of their own (elsewhere Tr is DataExchange's).
TR_CONTEXT_OF_FILE = {"dlg_place_text.cpp": "CPlaceTextDlg", "dlg_flood_fill.cpp": "CFloodFillDlg",
                      "twain.cpp": "CTwain", "window_capture.cpp": "WindowCapture"}
CLASS_OF_FILE = {"main_frame.cpp": "CMainFrame", "logo_client.cpp": "CLogoClientWnd", "pictrel_app.cpp": "CPictrelApp"}
# The dialogs and command files of the commands reached by their ids.
CLASS_OF_FILE.update({
    "dlg_options.cpp": "COptionsDlg", "dlg_colorize.cpp": "CColorizeDlg", "dlg_gamma.cpp": "CGammaDlg",
    "dlg_repair.cpp": "CRepairDlg", "dlg_combine.cpp": "CCombineDlg", "dlg_custom_filter.cpp": "CCustomFilterDlg",
    "dlg_palette.cpp": "CPaletteDlg", "dlg_fft.cpp": "CFFTDlg", "dlg_mix.cpp": "CMixDlg",
    "dlg_data_extraction.cpp": "CDataExtractionDlg", "dlg_jpeg_compression.cpp": "CJpegCompressionDlg",
    "cmd_options.cpp": "CPictrelDoc", "cmd_alpha.cpp": "CPictrelDoc", "cmd_channels.cpp": "CPictrelDoc",
    "cmd_colorize.cpp": "CPictrelDoc", "cmd_palette.cpp": "CPictrelDoc", "cmd_custom_filter.cpp": "CPictrelDoc",
    "cmd_fft.cpp": "CPictrelDoc", "cmd_mix.cpp": "CPictrelDoc", "cmd_ellipse.cpp": "CPictrelDoc",
    "cmd_data_extraction.cpp": "CPictrelDoc", "cmd_jpeg_compression.cpp": "CPictrelDoc",
})


def unescape(body):
    parts = re.findall(LITERAL, body)
    text = "".join(parts)
    return text.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def collect():
    found = {}
    for path in sorted(list((ROOT / "editor").glob("*.cpp")) + list((ROOT / "editor" / "framework").glob("*.cpp"))
                       + list((ROOT / "editor" / "platform").glob("*.cpp"))):
        src = path.read_text(encoding="utf-8")
        for regex, ctx in PATTERNS:
            for m in regex.finditer(src):
                if ctx is None:
                    context, body = m.group(1), m.group(2)
                elif ctx == "class":
                    context, body = CLASS_OF_FILE.get(path.name), m.group(1)
                    if context is None:
                        continue
                elif ctx == "DataExchange" and path.name in TR_CONTEXT_OF_FILE:
                    context, body = TR_CONTEXT_OF_FILE[path.name], m.group(1)
                else:
                    context, body = ctx, m.group(1)
                found.setdefault(context, [])
                text = unescape(body)
                if text not in found[context]:
                    found[context].append(text)
    return found


def translation(text, which, context=None):
    if (context, text) in ZH_CONTEXT:
        return ZH_CONTEXT[(context, text)][which]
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
            tr = None if which is None else translation(text, which, context)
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

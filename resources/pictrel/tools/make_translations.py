#!/usr/bin/env python3
"""Writes Pictrel's Qt Linguist files (English, Traditional and Simplified Chinese).

The source texts are collected from the editor's sources (the translate and tr calls and
the table macros); the Chinese texts are kept here, by source text. Run from the top of
the tree: python3 resources/pictrel/tools/make_translations.py [--out FOLDER]

It ends with status 1 when a text has no Chinese and is not named in STAY_ENGLISH, or when a
tr() call sits in a file whose class it does not know (its text would be missing from the
files); the editor's translation test runs it into a folder of its own and compares.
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
    # status prompts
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
    "Standard": ("標準", "标准"),
    "Histogram": ("色階分佈圖", "直方图"),
    "Cannot write %1: %2": ("無法寫入 %1: %2", "无法写入 %1: %2"),
    # the worker's commands, undo and duplicate (the Undo count is the same in both builds)
    "Undo (%d)\tCtrl+Z": ("撤销 (%d)\tCtrl+Z", "撤销 (%d)\tCtrl+Z"),
    "Cannot start the command: no thread is available.": ("無法啟動命令:沒有可用的執行緒。", "无法启动命令:没有可用的线程。"),
    "Save changes to %1?": ("要儲存對 %1 的變更嗎?", "是否保存对 %1 的更改?"),
    "Please enter an integer.": ("請輸入整數。", "请输入整数。"),
    "Please enter a positive integer.": ("請輸入正整數。", "请输入正整数。"),
    "Please enter an integer between 0 and 255.": ("請輸入 0 到 255 之間的整數。", "请输入 0 到 255 之间的整数。"),
    "Please enter a number.": ("請輸入數字。", "请输入数字。"),
    "Please enter an integer between %1 and %2.": ("請輸入 %1 到 %2 之間的整數。", "请输入 %1 到 %2 之间的整数。"),
    "Please enter a number between %1 and %2.": ("請輸入 %1 到 %2 之間的數字。", "请输入 %1 到 %2 之间的数字。"),
    "Please enter no more than %1 characters.": ("請輸入不超過 %1 個字元。", "请输入不超过 %1 个字符。"),
    # the later commands' status prompts (the web links are addresses and read the same)
    'Display program information, version number and copyright\nAbout': ('顯示程式資訊、版本編號與著作權\n關於', '显示程序信息、版本号和版权\n关于'),
    'Make Image from Resource\nImage from Resource': ('從資源建立影像\n從資源建立影像', '从资源创建图像\n从资源创建图像'),
    'Load JPEG Resource': ('載入 JPEG 資源', '加载 JPEG 资源'),
    'Load Icon Resource': ('載入圖示資源', '加载图标资源'),
    'Load Gif Resource': ('載入 GIF 資源', '加载 GIF 资源'),
    'Load Png Resource': ('載入 PNG 資源', '加载 PNG 资源'),
    'Load Tif Resource': ('載入 TIF 資源', '加载 TIF 资源'),
    'Creates a multi page TIF file ': ('建立多頁 TIF 檔案', '创建多页 TIF 文件'),
    'Pictrel Save Animated GIF': ('Pictrel 儲存動畫 GIF', 'Pictrel 保存动画 GIF'),
    'Download from URL ': ('從網址下載', '从网址下载'),
    'CreateFromArray': ('從陣列建立影像', '从数组创建图像'),
    'Creates a multi page ICO file ': ('建立多頁 ICO 檔案', '创建多页 ICO 文件'),
    'https://pictrel.example.org/': ('https://pictrel.example.org/', 'https://pictrel.example.org/'),
    'https://pictrel.example.org/articles/pictrel.html': ('https://pictrel.example.org/articles/pictrel.html',
                                                          'https://pictrel.example.org/articles/pictrel.html'),
    'Add Shadow...\nAdd Shadow...': ('加上陰影...\n加上陰影...', '添加阴影...\n添加阴影...'),
    'Set Transparency... (click on the image)': ('設定透明色... (按一下影像)', '设置透明色... (单击图像)'),
    'Remove Transparency\nRemove Transparency': ('移除透明色\n移除透明色', '移除透明色\n移除透明色'),
    'Get Transparency Mask\nGet Transparency Mask': ('取得透明遮罩\n取得透明遮罩', '获取透明掩码\n获取透明掩码'),
    'Remove Alpha Channel': ('移除 Alpha 色版', '移除 Alpha 通道'),
    'Invert Alpha Channel': ('反轉 Alpha 色版', '反转 Alpha 通道'),
    'Toggle Alpha Palette ': ('切換調色板的 Alpha', '切换调色板的 Alpha'),
    'Strip Alpha': ('去除 Alpha', '去除 Alpha'),
    'Create from lightness': ('由亮度建立 Alpha', '由亮度创建 Alpha'),
    'Split RGB': ('分離 RGB 色版', '分离 RGB 通道'),
    'Split YUV': ('分離 YUV 色版', '分离 YUV 通道'),
    'Split HSL': ('分離 HSL 色版', '分离 HSL 通道'),
    'Split to CMYK': ('分離為 CMYK 色版', '分离为 CMYK 通道'),
    'Split YIQ': ('分離 YIQ 色版', '分离 YIQ 通道'),
    'Split XYZ': ('分離 XYZ 色版', '分离 XYZ 通道'),
    'Split': ('分離 Alpha 色版', '分离 Alpha 通道'),
    'Combine': ('合併色版', '合并通道'),
    'Pseudo Colors\nPseudo Colors': ('虛擬色彩\n虛擬色彩', '伪彩色\n伪彩色'),
    'Colorize...\nColorize...': ('著色...\n著色...', '着色...\n着色...'),
    'Gamma\nGamma': ('Gamma 校正\nGamma 校正', 'Gamma 校正\nGamma 校正'),
    'Repair...': ('修復...', '修复...'),
    'Palette\nPalette': ('調色板\n調色板', '调色板\n调色板'),
    'FFT': ('FFT', 'FFT'),
    'Ellipse transform\nEllipse transform': ('橢圓轉換\n橢圓轉換', '椭圆变换\n椭圆变换'),
    'custom filter': ('自訂濾鏡', '自定义滤镜'),
    'Mix': ('混合', '混合'),
    'DataExt': ('資料擷取', '数据提取'),
    'JPEG compression ...': ('JPEG 壓縮 ...', 'JPEG 压缩 ...'),
    "Context": ("快顯功能表", "快捷菜单"),
    # the shared dialog pieces and the words that read the same in every dialog
    "OK": ("確定", "确定"),
    "Cancel": ("取消", "取消"),
    "Open file": ("開啟檔案", "打开文件"),
    "Save file": ("儲存檔案", "保存文件"),
    "(None)": ("(無)", "(无)"),
    "Load ...": ("載入 ...", "加载 ..."),
    "Save ...": ("儲存 ...", "保存 ..."),
    "Unknown contents!": ("無法辨識的內容!", "无法识别的内容!"),
    "Color Space": ("色彩空間", "颜色空间"),
    "Color...": ("色彩...", "颜色..."),
    "Colors...": ("色彩...", "颜色..."),
    "Background": ("背景", "背景"),
    "Red": ("紅色", "红色"),
    "Green": ("綠色", "绿色"),
    "Blue": ("藍色", "蓝色"),
    "Preview": ("預覽", "预览"),
    "HSL": ("HSL", "HSL"),
    "RGB": ("RGB", "RGB"),
    # the histogram panel's toggles (the letters read the same)
    "R": ("R", "R"),
    "G": ("G", "G"),
    "B": ("B", "B"),
    "gray": ("灰階", "灰度"),
    # the worker's own failure texts
    "Not enough memory for the undo step": ("記憶體不足,無法建立復原步驟", "内存不足,无法创建撤销步骤"),
    "Not enough memory for the operation": ("記憶體不足,無法執行這項操作", "内存不足,无法执行此操作"),
    # a command refused by the application object when an allocation fails
    "Not enough memory for this command.": ("記憶體不足，無法執行這個命令。", "内存不足，无法执行此命令。"),
    "The operation failed": ("操作失敗", "操作失败"),
    # documents the commands open
    "Clipboard Image %1": ("剪貼簿影像 %1", "剪贴板图像 %1"),
    "Acquired Image %1": ("擷取的影像 %1", "获取的图像 %1"),
    "Captured Image %1": ("擷取的畫面 %1", "截取的画面 %1"),
    "Transparency mask %1 from %2": ("%2 的透明遮罩 %1", "%2 的透明掩码 %1"),
    "Red Channel %1 from %2": ("%2 的紅色色版 %1", "%2 的红色通道 %1"),
    "Green Channel %1 from %2": ("%2 的綠色色版 %1", "%2 的绿色通道 %1"),
    "Blue Channel %1 from %2": ("%2 的藍色色版 %1", "%2 的蓝色通道 %1"),
    "Y Channel %1 from %2": ("%2 的 Y 色版 %1", "%2 的 Y 通道 %1"),
    "U Channel %1 from %2": ("%2 的 U 色版 %1", "%2 的 U 通道 %1"),
    "V Channel %1 from %2": ("%2 的 V 色版 %1", "%2 的 V 通道 %1"),
    "Hue Channel %1 from %2": ("%2 的色相色版 %1", "%2 的色相通道 %1"),
    "Saturation Channel %1 from %2": ("%2 的飽和度色版 %1", "%2 的饱和度通道 %1"),
    "Lightness Channel %1 from %2": ("%2 的亮度色版 %1", "%2 的亮度通道 %1"),
    "C Channel %1 from %2": ("%2 的 C 色版 %1", "%2 的 C 通道 %1"),
    "M Channel %1 from %2": ("%2 的 M 色版 %1", "%2 的 M 通道 %1"),
    "K Channel %1 from %2": ("%2 的 K 色版 %1", "%2 的 K 通道 %1"),
    "I Channel %1 from %2": ("%2 的 I 色版 %1", "%2 的 I 通道 %1"),
    "Q Channel %1 from %2": ("%2 的 Q 色版 %1", "%2 的 Q 通道 %1"),
    "X Channel %1 from %2": ("%2 的 X 色版 %1", "%2 的 X 通道 %1"),
    "Z Channel %1 from %2": ("%2 的 Z 色版 %1", "%2 的 Z 通道 %1"),
    "Alpha Channel %1 from %2": ("%2 的 Alpha 色版 %1", "%2 的 Alpha 通道 %1"),
    "NewImage%1": ("新影像%1", "新图像%1"),
    "FFT Phase %1": ("FFT 相位 %1", "FFT 相位 %1"),
    "FFT Imag %1": ("FFT 虛部 %1", "FFT 虚部 %1"),
    "FFT Magnitude %1": ("FFT 幅度 %1", "FFT 幅度 %1"),
    "FFT Real %1": ("FFT 實部 %1", "FFT 实部 %1"),
    "Jpeg compr. %1, q = %2, size = %3": ("Jpeg 壓縮 %1, q = %2, 大小 = %3", "Jpeg 压缩 %1, q = %2, 大小 = %3"),
    "Mix %1": ("混合 %1", "混合 %1"),
    # messages of the later commands
    "%1 is still busy with a command; choose it when the command has finished.":
        ("%1 仍在執行命令,請在命令完成後再選擇它。", "%1 仍在执行命令,请在命令完成后再选择它。"),
    "Not enough memory for the transformed image.": ("記憶體不足,無法產生轉換後的影像。", "内存不足,无法生成变换后的图像。"),
    "New canvas size must be greater than the original": ("新的畫布大小必須大於原始大小", "新的画布大小必须大于原始大小"),
    # Colorize
    "Colorize": ("著色", "着色"),
    "Hue: [0 : 255]": ("色相: [0 : 255]", "色相: [0 : 255]"),
    "Saturation: [0 : 255]": ("飽和度: [0 : 255]", "饱和度: [0 : 255]"),
    "Blend: [%]": ("混合: [%]", "混合: [%]"),
    "Red:    [-255 : 255]": ("紅色: [-255 : 255]", "红色: [-255 : 255]"),
    "Green: [-255 : 255]": ("綠色: [-255 : 255]", "绿色: [-255 : 255]"),
    "Blue:    [-255 : 255]": ("藍色: [-255 : 255]", "蓝色: [-255 : 255]"),
    "Solarize": ("曝光過度", "曝光过度"),
    "Lightness [0 : 255]": ("亮度 [0 : 255]", "亮度 [0 : 255]"),
    "Linked colors": ("色彩連動", "颜色联动"),
    # Combine
    "Red / H /  Y /  X channel source:": ("紅 / H / Y / X 色版來源:", "红 / H / Y / X 通道来源:"),
    "Green / S / U /  I /  Y channel source:": ("綠 / S / U / I / Y 色版來源:", "绿 / S / U / I / Y 通道来源:"),
    "Blue / L /  V / Q /  Z channel source:": ("藍 / L / V / Q / Z 色版來源:", "蓝 / L / V / Q / Z 通道来源:"),
    "Alpha channel source:": ("Alpha 色版來源:", "Alpha 通道来源:"),
    "red": ("紅色", "红色"),
    "green": ("綠色", "绿色"),
    "blue": ("藍色", "蓝色"),
    # Custom Filter
    "Custom Filter": ("自訂濾鏡", "自定义滤镜"),
    "Blur 5x5": ("模糊 5x5", "模糊 5x5"),
    "Blur 3x3": ("模糊 3x3", "模糊 3x3"),
    "Soften 5x5": ("柔化 5x5", "柔化 5x5"),
    "Soften 3x3": ("柔化 3x3", "柔化 3x3"),
    "Gaussian 5x5": ("高斯 5x5", "高斯 5x5"),
    "Gaussian 3x3": ("高斯 3x3", "高斯 3x3"),
    "Sharpen 3x3": ("銳利化 3x3", "锐化 3x3"),
    "Edge 3x3": ("邊緣 3x3", "边缘 3x3"),
    "Emboss 3x3": ("浮雕 3x3", "浮雕 3x3"),
    "Size": ("大小", "大小"),
    "&3 x 3": ("&3 x 3", "&3 x 3"),
    "&5 x 5": ("&5 x 5", "&5 x 5"),
    "Modifiers": ("修正參數", "修正参数"),
    "Divisor:": ("除數:", "除数:"),
    "Bias:": ("偏移量:", "偏移量:"),
    "Kernel": ("卷積核", "卷积核"),
    # Data Extraction
    "Data Extraction": ("資料擷取", "数据提取"),
    "Ymax": ("Ymax", "Ymax"),
    "Ymin": ("Ymin", "Ymin"),
    "Xmin": ("Xmin", "Xmin"),
    "Xmax": ("Xmax", "Xmax"),
    "Axis": ("座標軸", "坐标轴"),
    "Logarithmic X axis (Log10)": ("對數 X 軸 (Log10)", "对数 X 轴 (Log10)"),
    "Logarithmic Y axis (Log10)": ("對數 Y 軸 (Log10)", "对数 Y 轴 (Log10)"),
    "Data Detection": ("資料偵測", "数据检测"),
    "Gray level less than threshold:": ("灰階低於臨界值:", "灰度低于阈值:"),
    "(min=0; max=255)": ("(最小=0; 最大=255)", "(最小=0; 最大=255)"),
    "Match color :": ("符合色彩 :", "匹配颜色 :"),
    "...": ("...", "..."),
    "Output Y Data": ("輸出 Y 資料", "输出 Y 数据"),
    "min max": ("最小值與最大值", "最小值和最大值"),
    "average": ("平均值", "平均值"),
    "Process": ("處理", "处理"),
    "null image pointer!!!": ("影像指標是空的!!!", "图像指针为空!!!"),
    "empty image!!!": ("影像是空的!!!", "图像为空!!!"),
    "Logarithmic X axis must have both Xmin and Xmax greater than zero\n"
    "(values are real, not logarithimic. Example: use '0.01', not '-2')":
        ("對數 X 軸的 Xmin 和 Xmax 都必須大於零\n(數值是實際值,不是對數。例如:請用 '0.01',不要用 '-2')",
         "对数 X 轴的 Xmin 和 Xmax 都必须大于零\n(数值是实际值,不是对数。例如:请用 '0.01',不要用 '-2')"),
    "Logarithmic Y axis must have both Ymin and Ymax greater than zero\n"
    "(values are real, not logarithimic. Example: use '0.01', not '-2')":
        ("對數 Y 軸的 Ymin 和 Ymax 都必須大於零\n(數值是實際值,不是對數。例如:請用 '0.01',不要用 '-2')",
         "对数 Y 轴的 Ymin 和 Ymax 都必须大于零\n(数值是实际值,不是对数。例如:请用 '0.01',不要用 '-2')"),
    "%1 points saved to clipboard": ("已將 %1 個點複製到剪貼簿", "已将 %1 个点复制到剪贴板"),
    # Download from URL
    "Download from URL": ("從網址下載", "从网址下载"),
    "URL": ("網址", "网址"),
    "Status": ("狀態", "状态"),
    "Download": ("下載", "下载"),
    "cannot open internet session": ("無法開啟網際網路工作階段", "无法打开互联网会话"),
    "cannot connect to remote server": ("無法連線到遠端伺服器", "无法连接到远程服务器"),
    "Failed in call to HttpOpenRequest": ("呼叫 HttpOpenRequest 失敗", "调用 HttpOpenRequest 失败"),
    "An error occurred while downloading the file": ("下載檔案時發生錯誤", "下载文件时出错"),
    "The file is larger than %1 bytes.": ("檔案大於 %1 位元組。", "文件大于 %1 字节。"),
    "The server answered with the HTTP status %1.": ("伺服器回應 HTTP 狀態 %1。", "服务器返回 HTTP 状态 %1。"),
    "Connecting to site...": ("正在連線到網站...", "正在连接到网站..."),
    "Not enough memory for the download": ("記憶體不足，無法下載", "内存不足，无法下载"),
    # FFT
    "Real": ("實部", "实部"),
    "Imaginary": ("虛部", "虚部"),
    "Inverse": ("逆轉換", "逆变换"),
    "Compute magnitude": ("計算幅度", "计算幅度"),
    "Force FFT": ("強制 FFT", "强制 FFT"),
    # the flood-fill palette
    "Fill Color": ("填滿色彩", "填充颜色"),
    "Tolerance": ("容許度", "容差"),
    "select": ("選取", "选择"),
    # Gamma
    "Gamma": ("Gamma 校正", "Gamma 校正"),
    "Linked channels": ("色版連動", "通道联动"),
    "Correction [0...5]": ("校正值 [0...5]", "校正值 [0...5]"),
    "Independent channels": ("各色版獨立", "各通道独立"),
    # JPEG compression
    "JPEG compression": ("JPEG 壓縮", "JPEG 压缩"),
    "Quality [0 ... 100]": ("品質 [0 ... 100]", "质量 [0 ... 100]"),
    "Format": ("格式", "格式"),
    "Jpeg standard (JPG)": ("標準 Jpeg (JPG)", "标准 Jpeg (JPG)"),
    "Jpeg 2000 (JPC, JP2)": ("Jpeg 2000 (JPC, JP2)", "Jpeg 2000 (JPC, JP2)"),
    # Mix
    "Dst :": ("目的影像 :", "目标图像 :"),
    "Src :": ("來源影像 :", "源图像 :"),
    "OpType :": ("運算方式 :", "运算方式 :"),
    "Source options": ("來源選項", "源选项"),
    "X offset :": ("X 位移 :", "X 偏移 :"),
    "Y offset :": ("Y 位移 :", "Y 偏移 :"),
    "Mix alpha channel": ("混合 Alpha 色版", "混合 Alpha 通道"),
    "Refresh Preview": ("重新整理預覽", "刷新预览"),
    # Options (the codec and format names read the same)
    "Options": ("選項", "选项"),
    "JPEG quality [0 ... 100]": ("JPEG 品質 [0 ... 100]", "JPEG 质量 [0 ... 100]"),
    "X resolution [DPI]": ("X 解析度 [DPI]", "X 分辨率 [DPI]"),
    "Y resolution [DPI]": ("Y 解析度 [DPI]", "Y 分辨率 [DPI]"),
    "TIFF": ("TIFF", "TIFF"),
    "Default : auto": ("預設 : 自動", "默认 : 自动"),
    "none": ("無", "无"),
    "CCITT RLE": ("CCITT RLE", "CCITT RLE"),
    "Fax": ("傳真", "传真"),
    "Packbits": ("Packbits", "Packbits"),
    "Jpeg": ("Jpeg", "Jpeg"),
    "LZW": ("LZW", "LZW"),
    "GIF": ("GIF", "GIF"),
    "Default : LZW": ("預設 : LZW", "默认 : LZW"),
    "None": ("無", "无"),
    "RLE": ("RLE", "RLE"),
    "RAW": ("RAW", "RAW"),
    "LIN interp. (default)": ("LIN 插補 (預設)", "LIN 插补 (默认)"),
    "VNG interp.": ("VNG 插補", "VNG 插补"),
    "PPG interp.": ("PPG 插補", "PPG 插补"),
    "AHD interp.": ("AHD 插補", "AHD 插补"),
    "PNG": ("PNG", "PNG"),
    "Default : not interlaced": ("預設 : 非交錯", "默认 : 非隔行"),
    "interlaced": ("交錯", "隔行"),
    "Compression level": ("壓縮等級", "压缩级别"),
    "Default": ("預設", "默认"),
    "No compression": ("不壓縮", "不压缩"),
    "Best speed": ("最快速度", "最快速度"),
    "Best compression": ("最佳壓縮", "最佳压缩"),
    "JPEG": ("JPEG", "JPEG"),
    "Default : baseline": ("預設 : 基線", "默认 : 基线"),
    "progressive": ("漸進式", "渐进式"),
    "Optimize": ("最佳化", "优化"),
    "Sub sampling": ("次取樣", "子采样"),
    "4:1:1 (high - default)": ("4:1:1 (高 - 預設)", "4:1:1 (高 - 默认)"),
    "4:2:2 (medium)": ("4:2:2 (中)", "4:2:2 (中)"),
    "4:4:4 (none)": ("4:4:4 (無)", "4:4:4 (无)"),
    "Exif": ("Exif", "Exif"),
    # Palette
    "Palette": ("調色板", "调色板"),
    "Edit alpha component": ("編輯 Alpha 成分", "编辑 Alpha 分量"),
    "Load Options": ("載入選項", "加载选项"),
    "Maintain indexes": ("保留索引", "保留索引"),
    "Nearest color matching": ("比對最接近的色彩", "匹配最接近的颜色"),
    "Error diffusion dithering": ("錯誤擴散抖動", "错误扩散抖动"),
    "Too much colors!": ("色彩太多!", "颜色太多!"),
    "Warning: numcolors doesn't match": ("警告: 色彩數目不符", "警告: 颜色数目不符"),
    # the text tool's dialog
    "Place text to image": ("在影像上放置文字", "在图像上放置文字"),
    "Text to place:": ("要放置的文字:", "要放置的文字:"),
    "Text has background": ("文字加上背景", "文字带背景"),
    "Opacity:": ("不透明度:", "不透明度:"),
    "Round radius:": ("圓角半徑:", "圆角半径:"),
    "Font": ("字型", "字体"),
    "Alignment": ("對齊", "对齐"),
    "centered": ("置中", "居中"),
    "to left": ("靠左", "左对齐"),
    "to right": ("靠右", "右对齐"),
    "Antialias": ("消除鋸齒", "抗锯齿"),
    "The text is too long: at most %1 characters fit.": ("文字太長:最多只能容納 %1 個字元。", "文字太长:最多只能容纳 %1 个字符。"),
    # Repair
    "Repair": ("修復", "修复"),
    "Radius": ("半徑", "半径"),
    "Iterations": ("反覆次數", "迭代次数"),
    # the scanner windows
    "Mode:": ("模式:", "模式:"),
    "Resolution (dpi):": ("解析度 (dpi):", "分辨率 (dpi):"),
    "Source:": ("來源:", "来源:"),
    "Select Source": ("選擇來源", "选择来源"),
    "The scanner sent no image.": ("掃描器沒有傳來影像。", "扫描仪没有发送图像。"),
    "The scanner sent an empty image.": ("掃描器傳來的影像是空的。", "扫描仪发送的图像为空。"),
    "The scanner sent an incomplete image.": ("掃描器傳來的影像不完整。", "扫描仪发送的图像不完整。"),
    "The scanner's sample depth %1 is not supported.": ("不支援掃描器的取樣深度 %1。", "不支持扫描仪的采样深度 %1。"),
    "The scanner cannot be opened.": ("無法開啟掃描器。", "无法打开扫描仪。"),
    "The scanned image is too large.": ("掃描的影像太大。", "扫描的图像太大。"),
    "Not enough memory for the scan.": ("記憶體不足，無法掃描。", "内存不足，无法扫描。"),
    "Scan from %1": ("從 %1 掃描", "从 %1 扫描"),
    "Scan": ("掃描", "扫描"),
    "Close": ("關閉", "关闭"),
    # window capture
    "Window capture needs an X11 display, and this session has none.":
        ("擷取視窗需要 X11 顯示器,但這個工作階段沒有。", "截取窗口需要 X11 显示,但此会话没有。"),
    "The window is gone.": ("視窗已經不存在。", "窗口已不存在。"),
    "The screen cannot be read.": ("無法讀取螢幕。", "无法读取屏幕。"),
    "The screen's pixel format (%1 bits) is not supported.": ("不支援螢幕的像素格式 (%1 位元)。", "不支持屏幕的像素格式 (%1 位)。"),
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
    # Opacity (template 150): its level is the opacity.
    ("COpacityDlg", "Level [0 ... 255]"): ("不透明度 [0 ... 255]", "不透明度 [0 ... 255]"),
}

# Texts that keep no Chinese text: the Chinese interfaces show them in English. They win over
# ZH, so a word translated elsewhere ("OK", "Standard", "gray") stays English here.
STAY_ENGLISH = {
    ("CResampleDlg", "Interpolation:"),  # the label of the interpolation list, whose items stay English
    # The main frame's status-bar strings and toolbars are the English build's.
    ("CMainFrame", "Ready"),
    ("CMainFrame", "Standard"),
    ("CMainFrame", "Image"),
    ("Status", "Time (s): %1"),
    # The document's messages: the Chinese builds differ only in dialog titles and file types.
    ("CPictrelDoc", "File with %1 images. Read all?"),
    ("CPictrelDoc", "Play animation?"),
    ("CPictrelDoc", "The image will be saved as a true color GIF!\nThis is ok for Pictrel, but not for many "
                    "other programs.\nFor better compatibility, please use DecreaseBpp to 8 bits or less."),
    ("CPictrelDoc", "Copy %1 of %2"),  # Duplicate's title
    # The Capture dialog's English template serves all builds.
    ("CCaptureDlg", "Capture"),
    ("CCaptureDlg", "OK"),
    ("CCaptureDlg", "Cancel"),
    ("CCaptureDlg", "Desktop"),
    # Colour swatch tooltips, set by the code in English.
    ("CExpandCanvasDlg", "click to select a new color"),
    ("CDataExtractionDlg", "click to select a new color"),
    # The histogram panel's template and toggles.
    ("CHistogramBar", "gray"),
    ("CHistogramBar", "log"),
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


# The editor's sources sit in folders by role beside framework/ and platform/.
EDITOR_FOLDERS = ("app", "document", "worker", "commands", "dialogs", "formats", "framework", "platform")


def source_files():
    return [path for folder in EDITOR_FOLDERS for path in (ROOT / "editor" / folder).glob("*.cpp")]


def source_order(path):
    # The texts of a context keep the order of the file names (framework's and platform's under
    # their folder), so the generated files do not reorder when a file changes folder.
    folder = path.parent.name
    return f"{folder}/{path.name}" if folder in ("framework", "platform") else path.name


def collect(problems):
    found = {}
    for path in sorted(source_files(), key=source_order):
        src = path.read_text(encoding="utf-8")
        for regex, ctx in PATTERNS:
            for m in regex.finditer(src):
                if ctx is None:
                    context, body = m.group(1), m.group(2)
                elif ctx == "class":
                    context, body = CLASS_OF_FILE.get(path.name), m.group(1)
                    if context is None:
                        problems.append(f"tr() in {source_order(path)}, whose class is not in CLASS_OF_FILE")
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
    if (context, text) in STAY_ENGLISH:
        return None
    if (context, text) in ZH_CONTEXT:
        return ZH_CONTEXT[(context, text)][which]
    if text in ZH:
        return ZH[text][which]
    m = FORMAT_ROW.match(text)
    if m:
        return m.group(1) + " 文件"
    return None


def write(out_dir, found, lang, which):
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
    (out_dir / f"pictrel_{lang}.ts").write_text("\n".join(out) + "\n", encoding="utf-8")


def main():
    out_dir = OUT
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        out_dir = pathlib.Path(sys.argv[2])
    elif len(sys.argv) != 1:
        print("usage: make_translations.py [--out FOLDER]", file=sys.stderr)
        return 2
    out_dir.mkdir(parents=True, exist_ok=True)
    problems = []
    found = collect(problems)
    write(out_dir, found, "en", None)
    write(out_dir, found, "zh_TW", 0)
    write(out_dir, found, "zh_CN", 1)
    total = sum(len(v) for v in found.values())
    print(f"{total} texts in {len(found)} contexts", file=sys.stderr)
    for context in sorted(found):
        for text in found[context]:
            if (context, text) in STAY_ENGLISH:
                continue
            for which, lang in ((0, "zh_TW"), (1, "zh_CN")):
                if not translation(text, which, context):
                    problems.append(f"no {lang} text: {context}: {text!r}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

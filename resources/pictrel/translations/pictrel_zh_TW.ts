<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CCaptureDlg</name>
    <message>
        <source>Capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CColorizeDlg</name>
    <message>
        <source>Colorize</source>
        <translation>著色</translation>
    </message>
    <message>
        <source>HSL</source>
        <translation>HSL</translation>
    </message>
    <message>
        <source>Hue: [0 : 255]</source>
        <translation>色相: [0 : 255]</translation>
    </message>
    <message>
        <source>Saturation: [0 : 255]</source>
        <translation>飽和度: [0 : 255]</translation>
    </message>
    <message>
        <source>Blend: [%]</source>
        <translation>混合: [%]</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>Red:    [-255 : 255]</source>
        <translation>紅色: [-255 : 255]</translation>
    </message>
    <message>
        <source>Green: [-255 : 255]</source>
        <translation>綠色: [-255 : 255]</translation>
    </message>
    <message>
        <source>Blue:    [-255 : 255]</source>
        <translation>藍色: [-255 : 255]</translation>
    </message>
    <message>
        <source>Solarize</source>
        <translation>曝光過度</translation>
    </message>
    <message>
        <source>Lightness [0 : 255]</source>
        <translation>亮度 [0 : 255]</translation>
    </message>
    <message>
        <source>Linked colors</source>
        <translation>色彩連動</translation>
    </message>
    <message>
        <source>Colors...</source>
        <translation>色彩...</translation>
    </message>
</context>
<context>
    <name>CCombineDlg</name>
    <message>
        <source>Combine</source>
        <translation>合併色版</translation>
    </message>
    <message>
        <source>Red / H /  Y /  X channel source:</source>
        <translation>紅 / H / Y / X 色版來源:</translation>
    </message>
    <message>
        <source>Green / S / U /  I /  Y channel source:</source>
        <translation>綠 / S / U / I / Y 色版來源:</translation>
    </message>
    <message>
        <source>Blue / L /  V / Q /  Z channel source:</source>
        <translation>藍 / L / V / Q / Z 色版來源:</translation>
    </message>
    <message>
        <source>Alpha channel source:</source>
        <translation>Alpha 色版來源:</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>灰階</translation>
    </message>
    <message>
        <source>red</source>
        <translation>紅色</translation>
    </message>
    <message>
        <source>green</source>
        <translation>綠色</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>藍色</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>色彩空間</translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(無)</translation>
    </message>
</context>
<context>
    <name>CCustomFilterDlg</name>
    <message>
        <source>Custom Filter</source>
        <translation>自訂濾鏡</translation>
    </message>
    <message>
        <source>Blur 5x5</source>
        <translation>模糊 5x5</translation>
    </message>
    <message>
        <source>Blur 3x3</source>
        <translation>模糊 3x3</translation>
    </message>
    <message>
        <source>Soften 5x5</source>
        <translation>柔化 5x5</translation>
    </message>
    <message>
        <source>Soften 3x3</source>
        <translation>柔化 3x3</translation>
    </message>
    <message>
        <source>Gaussian 5x5</source>
        <translation>高斯 5x5</translation>
    </message>
    <message>
        <source>Gaussian 3x3</source>
        <translation>高斯 3x3</translation>
    </message>
    <message>
        <source>Sharpen 3x3</source>
        <translation>銳利化 3x3</translation>
    </message>
    <message>
        <source>Edge 3x3</source>
        <translation>邊緣 3x3</translation>
    </message>
    <message>
        <source>Emboss 3x3</source>
        <translation>浮雕 3x3</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>&amp;3 x 3</source>
        <translation>&amp;3 x 3</translation>
    </message>
    <message>
        <source>&amp;5 x 5</source>
        <translation>&amp;5 x 5</translation>
    </message>
    <message>
        <source>Modifiers</source>
        <translation>修正參數</translation>
    </message>
    <message>
        <source>Divisor:</source>
        <translation>除數:</translation>
    </message>
    <message>
        <source>Bias:</source>
        <translation>偏移量:</translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation>卷積核</translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation>載入 ...</translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation>儲存 ...</translation>
    </message>
    <message>
        <source>Unknown contents!</source>
        <translation>無法辨識的內容!</translation>
    </message>
</context>
<context>
    <name>CDataExtractionDlg</name>
    <message>
        <source>Data Extraction</source>
        <translation>資料擷取</translation>
    </message>
    <message>
        <source>Ymax</source>
        <translation>Ymax</translation>
    </message>
    <message>
        <source>Ymin</source>
        <translation>Ymin</translation>
    </message>
    <message>
        <source>Xmin</source>
        <translation>Xmin</translation>
    </message>
    <message>
        <source>Xmax</source>
        <translation>Xmax</translation>
    </message>
    <message>
        <source>Axis</source>
        <translation>座標軸</translation>
    </message>
    <message>
        <source>Logarithmic X axis (Log10)</source>
        <translation>對數 X 軸 (Log10)</translation>
    </message>
    <message>
        <source>Logarithmic Y axis (Log10)</source>
        <translation>對數 Y 軸 (Log10)</translation>
    </message>
    <message>
        <source>Data Detection</source>
        <translation>資料偵測</translation>
    </message>
    <message>
        <source>Gray level less than threshold:</source>
        <translation>灰階低於臨界值:</translation>
    </message>
    <message>
        <source>(min=0; max=255)</source>
        <translation>(最小=0; 最大=255)</translation>
    </message>
    <message>
        <source>Match color :</source>
        <translation>符合色彩 :</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>預覽</translation>
    </message>
    <message>
        <source>Output Y Data</source>
        <translation>輸出 Y 資料</translation>
    </message>
    <message>
        <source>min max</source>
        <translation>最小值與最大值</translation>
    </message>
    <message>
        <source>average</source>
        <translation>平均值</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>處理</translation>
    </message>
    <message>
        <source>click to select a new color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>null image pointer!!!</source>
        <translation>影像指標是空的!!!</translation>
    </message>
    <message>
        <source>empty image!!!</source>
        <translation>影像是空的!!!</translation>
    </message>
    <message>
        <source>Logarithmic X axis must have both Xmin and Xmax greater than zero
(values are real, not logarithimic. Example: use '0.01', not '-2')</source>
        <translation>對數 X 軸的 Xmin 和 Xmax 都必須大於零
(數值是實際值,不是對數。例如:請用 '0.01',不要用 '-2')</translation>
    </message>
    <message>
        <source>Logarithmic Y axis must have both Ymin and Ymax greater than zero
(values are real, not logarithimic. Example: use '0.01', not '-2')</source>
        <translation>對數 Y 軸的 Ymin 和 Ymax 都必須大於零
(數值是實際值,不是對數。例如:請用 '0.01',不要用 '-2')</translation>
    </message>
    <message>
        <source>%1 points saved to clipboard</source>
        <translation>已將 %1 個點複製到剪貼簿</translation>
    </message>
</context>
<context>
    <name>CDecreaseBppDlg</name>
    <message>
        <source>Decrease Bpp</source>
        <translation>减少顏色深度</translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation>顏色深度(比特)</translation>
    </message>
    <message>
        <source>Palette</source>
        <translation>調色板</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>標準</translation>
    </message>
    <message>
        <source>Optimized</source>
        <translation>優化</translation>
    </message>
    <message>
        <source> Error Diffusion</source>
        <translation>錯誤擴散</translation>
    </message>
    <message>
        <source>Limit max colors:</source>
        <translation>限制最大顏色：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CDocument</name>
    <message>
        <source>Save changes to %1?</source>
        <translation>要儲存對 %1 的變更嗎?</translation>
    </message>
</context>
<context>
    <name>CDownloadFromUrlDlg</name>
    <message>
        <source>Download from URL</source>
        <translation>從網址下載</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>網址</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>cannot open internet session</source>
        <translation>無法開啟網際網路工作階段</translation>
    </message>
    <message>
        <source>cannot connect to remote server</source>
        <translation>無法連線到遠端伺服器</translation>
    </message>
    <message>
        <source>Failed in call to HttpOpenRequest</source>
        <translation>呼叫 HttpOpenRequest 失敗</translation>
    </message>
    <message>
        <source>An error occurred while downloading the file</source>
        <translation>下載檔案時發生錯誤</translation>
    </message>
    <message>
        <source>The file is larger than %1 bytes.</source>
        <translation>檔案大於 %1 位元組。</translation>
    </message>
    <message>
        <source>Not enough memory for the download</source>
        <translation>記憶體不足，無法下載</translation>
    </message>
    <message>
        <source>The server answered with the HTTP status %1.</source>
        <translation>伺服器回應 HTTP 狀態 %1。</translation>
    </message>
    <message>
        <source>Connecting to site...</source>
        <translation>正在連線到網站...</translation>
    </message>
</context>
<context>
    <name>CExpandCanvasDlg</name>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>下</translation>
    </message>
    <message>
        <source>Expand Canvas</source>
        <translation>畫布調整大小</translation>
    </message>
    <message>
        <source>New dimension</source>
        <translation>新尺寸</translation>
    </message>
    <message>
        <source>Center Horizontal</source>
        <translation>水准居中</translation>
    </message>
    <message>
        <source>Center Vertical</source>
        <translation>垂直居中</translation>
    </message>
    <message>
        <source>Keep Ratio</source>
        <translation>保持比例</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>寬度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>Enlarge sides</source>
        <translation>放大邊框</translation>
    </message>
    <message>
        <source>Use image background</source>
        <translation>使用圖片背景色</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>背景色</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>click to select a new color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CFFTDlg</name>
    <message>
        <source>FFT</source>
        <translation>FFT</translation>
    </message>
    <message>
        <source>Real</source>
        <translation>實部</translation>
    </message>
    <message>
        <source>Imaginary</source>
        <translation>虛部</translation>
    </message>
    <message>
        <source>Inverse</source>
        <translation>逆轉換</translation>
    </message>
    <message>
        <source>Compute magnitude</source>
        <translation>計算幅度</translation>
    </message>
    <message>
        <source>Force FFT</source>
        <translation>強制 FFT</translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(無)</translation>
    </message>
</context>
<context>
    <name>CFloodFillDlg</name>
    <message>
        <source>Flood Fill</source>
        <translation>填滿</translation>
    </message>
    <message>
        <source>Fill Color</source>
        <translation>填滿色彩</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>容許度</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>select</source>
        <translation>選取</translation>
    </message>
</context>
<context>
    <name>CGammaDlg</name>
    <message>
        <source>Gamma</source>
        <translation>Gamma 校正</translation>
    </message>
    <message>
        <source>Linked channels</source>
        <translation>色版連動</translation>
    </message>
    <message>
        <source>Correction [0...5]</source>
        <translation>校正值 [0...5]</translation>
    </message>
    <message>
        <source>Independent channels</source>
        <translation>各色版獨立</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>紅色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>綠色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>藍色</translation>
    </message>
</context>
<context>
    <name>CHistogramBar</name>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>gray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CIncreaseBppDlg</name>
    <message>
        <source>Increase Bpp</source>
        <translation>影像深度設定</translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation>影像深度(比特)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CJpegCompressionDlg</name>
    <message>
        <source>JPEG compression</source>
        <translation>JPEG 壓縮</translation>
    </message>
    <message>
        <source>Quality [0 ... 100]</source>
        <translation>品質 [0 ... 100]</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Jpeg standard (JPG)</source>
        <translation>標準 Jpeg (JPG)</translation>
    </message>
    <message>
        <source>Jpeg 2000 (JPC, JP2)</source>
        <translation>Jpeg 2000 (JPC, JP2)</translation>
    </message>
</context>
<context>
    <name>CLogoClientWnd</name>
    <message>
        <source>Talvery Co. </source>
        <translation>Quorvant</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Clipboard Image %1</source>
        <translation>剪貼簿影像 %1</translation>
    </message>
    <message>
        <source>Acquired Image %1</source>
        <translation>擷取的影像 %1</translation>
    </message>
    <message>
        <source>Captured Image %1</source>
        <translation>擷取的畫面 %1</translation>
    </message>
    <message>
        <source>Pictrel</source>
        <translation>Pictrel</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>色階分佈圖</translation>
    </message>
</context>
<context>
    <name>CMixDlg</name>
    <message>
        <source>Mix</source>
        <translation>混合</translation>
    </message>
    <message>
        <source>Dst :</source>
        <translation>目的影像 :</translation>
    </message>
    <message>
        <source>Src :</source>
        <translation>來源影像 :</translation>
    </message>
    <message>
        <source>OpType :</source>
        <translation>運算方式 :</translation>
    </message>
    <message>
        <source>Source options</source>
        <translation>來源選項</translation>
    </message>
    <message>
        <source>X offset :</source>
        <translation>X 位移 :</translation>
    </message>
    <message>
        <source>Y offset :</source>
        <translation>Y 位移 :</translation>
    </message>
    <message>
        <source>Mix alpha channel</source>
        <translation>混合 Alpha 色版</translation>
    </message>
    <message>
        <source>Refresh Preview</source>
        <translation>重新整理預覽</translation>
    </message>
</context>
<context>
    <name>COpacityDlg</name>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Level [0 ... 255]</source>
        <translation>不透明度 [0 ... 255]</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>COptionsDlg</name>
    <message>
        <source>Options</source>
        <translation>選項</translation>
    </message>
    <message>
        <source>JPEG quality [0 ... 100]</source>
        <translation>JPEG 品質 [0 ... 100]</translation>
    </message>
    <message>
        <source>X resolution [DPI]</source>
        <translation>X 解析度 [DPI]</translation>
    </message>
    <message>
        <source>Y resolution [DPI]</source>
        <translation>Y 解析度 [DPI]</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>Default : auto</source>
        <translation>預設 : 自動</translation>
    </message>
    <message>
        <source>none</source>
        <translation>無</translation>
    </message>
    <message>
        <source>CCITT RLE</source>
        <translation>CCITT RLE</translation>
    </message>
    <message>
        <source>Fax</source>
        <translation>傳真</translation>
    </message>
    <message>
        <source>Packbits</source>
        <translation>Packbits</translation>
    </message>
    <message>
        <source>Jpeg</source>
        <translation>Jpeg</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation>LZW</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF</translation>
    </message>
    <message>
        <source>Default : LZW</source>
        <translation>預設 : LZW</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>RLE</source>
        <translation>RLE</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>LIN interp. (default)</source>
        <translation>LIN 插補 (預設)</translation>
    </message>
    <message>
        <source>VNG interp.</source>
        <translation>VNG 插補</translation>
    </message>
    <message>
        <source>PPG interp.</source>
        <translation>PPG 插補</translation>
    </message>
    <message>
        <source>AHD interp.</source>
        <translation>AHD 插補</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>Default : not interlaced</source>
        <translation>預設 : 非交錯</translation>
    </message>
    <message>
        <source>interlaced</source>
        <translation>交錯</translation>
    </message>
    <message>
        <source>Compression level</source>
        <translation>壓縮等級</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>預設</translation>
    </message>
    <message>
        <source>No compression</source>
        <translation>不壓縮</translation>
    </message>
    <message>
        <source>Best speed</source>
        <translation>最快速度</translation>
    </message>
    <message>
        <source>Best compression</source>
        <translation>最佳壓縮</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Default : baseline</source>
        <translation>預設 : 基線</translation>
    </message>
    <message>
        <source>progressive</source>
        <translation>漸進式</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>最佳化</translation>
    </message>
    <message>
        <source>Sub sampling</source>
        <translation>次取樣</translation>
    </message>
    <message>
        <source>4:1:1 (high - default)</source>
        <translation>4:1:1 (高 - 預設)</translation>
    </message>
    <message>
        <source>4:2:2 (medium)</source>
        <translation>4:2:2 (中)</translation>
    </message>
    <message>
        <source>4:4:4 (none)</source>
        <translation>4:4:4 (無)</translation>
    </message>
    <message>
        <source>Exif</source>
        <translation>Exif</translation>
    </message>
</context>
<context>
    <name>CPaletteDlg</name>
    <message>
        <source>Palette</source>
        <translation>調色板</translation>
    </message>
    <message>
        <source>Edit alpha component</source>
        <translation>編輯 Alpha 成分</translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation>載入 ...</translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation>儲存 ...</translation>
    </message>
    <message>
        <source>Load Options</source>
        <translation>載入選項</translation>
    </message>
    <message>
        <source>Maintain indexes</source>
        <translation>保留索引</translation>
    </message>
    <message>
        <source>Nearest color matching</source>
        <translation>比對最接近的色彩</translation>
    </message>
    <message>
        <source>Error diffusion dithering</source>
        <translation>錯誤擴散抖動</translation>
    </message>
    <message>
        <source>Unknown contents!</source>
        <translation>無法辨識的內容!</translation>
    </message>
    <message>
        <source>Too much colors!</source>
        <translation>色彩太多!</translation>
    </message>
    <message>
        <source>Warning: numcolors doesn't match</source>
        <translation>警告: 色彩數目不符</translation>
    </message>
</context>
<context>
    <name>CPictrelApp</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>無法寫入 %1: %2</translation>
    </message>
    <message>
        <source>pictrel</source>
        <translation>pictrel</translation>
    </message>
</context>
<context>
    <name>CPictrelDoc</name>
    <message>
        <source>Transparency mask %1 from %2</source>
        <translation>%2 的透明遮罩 %1</translation>
    </message>
    <message>
        <source>File with %1 images. Read all?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red Channel %1 from %2</source>
        <translation>%2 的紅色色版 %1</translation>
    </message>
    <message>
        <source>Green Channel %1 from %2</source>
        <translation>%2 的綠色色版 %1</translation>
    </message>
    <message>
        <source>Blue Channel %1 from %2</source>
        <translation>%2 的藍色色版 %1</translation>
    </message>
    <message>
        <source>Y Channel %1 from %2</source>
        <translation>%2 的 Y 色版 %1</translation>
    </message>
    <message>
        <source>U Channel %1 from %2</source>
        <translation>%2 的 U 色版 %1</translation>
    </message>
    <message>
        <source>V Channel %1 from %2</source>
        <translation>%2 的 V 色版 %1</translation>
    </message>
    <message>
        <source>Hue Channel %1 from %2</source>
        <translation>%2 的色相色版 %1</translation>
    </message>
    <message>
        <source>Saturation Channel %1 from %2</source>
        <translation>%2 的飽和度色版 %1</translation>
    </message>
    <message>
        <source>Lightness Channel %1 from %2</source>
        <translation>%2 的亮度色版 %1</translation>
    </message>
    <message>
        <source>C Channel %1 from %2</source>
        <translation>%2 的 C 色版 %1</translation>
    </message>
    <message>
        <source>M Channel %1 from %2</source>
        <translation>%2 的 M 色版 %1</translation>
    </message>
    <message>
        <source>K Channel %1 from %2</source>
        <translation>%2 的 K 色版 %1</translation>
    </message>
    <message>
        <source>I Channel %1 from %2</source>
        <translation>%2 的 I 色版 %1</translation>
    </message>
    <message>
        <source>Q Channel %1 from %2</source>
        <translation>%2 的 Q 色版 %1</translation>
    </message>
    <message>
        <source>X Channel %1 from %2</source>
        <translation>%2 的 X 色版 %1</translation>
    </message>
    <message>
        <source>Z Channel %1 from %2</source>
        <translation>%2 的 Z 色版 %1</translation>
    </message>
    <message>
        <source>Alpha Channel %1 from %2</source>
        <translation>%2 的 Alpha 色版 %1</translation>
    </message>
    <message>
        <source>%1 is still busy with a command; choose it when the command has finished.</source>
        <translation>%1 仍在執行命令,請在命令完成後再選擇它。</translation>
    </message>
    <message>
        <source>NewImage%1</source>
        <translation>新影像%1</translation>
    </message>
    <message>
        <source>Not enough memory to count the colors.</source>
        <translation>記憶體不足,無法計算顏色數目。</translation>
    </message>
    <message>
        <source>The number of colors in the active image is: %1</source>
        <translation>图像的颜色数目为: %1</translation>
    </message>
    <message>
        <source>Not enough memory for the transformed image.</source>
        <translation>記憶體不足,無法產生轉換後的影像。</translation>
    </message>
    <message>
        <source>FFT Phase %1</source>
        <translation>FFT 相位 %1</translation>
    </message>
    <message>
        <source>FFT Imag %1</source>
        <translation>FFT 虛部 %1</translation>
    </message>
    <message>
        <source>FFT Magnitude %1</source>
        <translation>FFT 幅度 %1</translation>
    </message>
    <message>
        <source>FFT Real %1</source>
        <translation>FFT 實部 %1</translation>
    </message>
    <message>
        <source>New canvas size must be greater than the original</source>
        <translation>新的畫布大小必須大於原始大小</translation>
    </message>
    <message>
        <source>Jpeg compr. %1, q = %2, size = %3</source>
        <translation>Jpeg 壓縮 %1, q = %2, 大小 = %3</translation>
    </message>
    <message>
        <source>Mix %1</source>
        <translation>混合 %1</translation>
    </message>
    <message>
        <source>Undo (%d)	Ctrl+Z</source>
        <translation>撤销 (%d)	Ctrl+Z</translation>
    </message>
    <message>
        <source>Copy %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play animation?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image will be saved as a true color GIF!
This is ok for Pictrel, but not for many other programs.
For better compatibility, please use DecreaseBpp to 8 bits or less.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot start the command: no thread is available.</source>
        <translation>無法啟動命令:沒有可用的執行緒。</translation>
    </message>
</context>
<context>
    <name>CPlaceTextDlg</name>
    <message>
        <source>Place text to image</source>
        <translation>在影像上放置文字</translation>
    </message>
    <message>
        <source>Text to place:</source>
        <translation>要放置的文字:</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>背景</translation>
    </message>
    <message>
        <source>Text has background</source>
        <translation>文字加上背景</translation>
    </message>
    <message>
        <source>Color...</source>
        <translation>色彩...</translation>
    </message>
    <message>
        <source>Opacity:</source>
        <translation>不透明度:</translation>
    </message>
    <message>
        <source>Round radius:</source>
        <translation>圓角半徑:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字型</translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation>對齊</translation>
    </message>
    <message>
        <source>centered</source>
        <translation>置中</translation>
    </message>
    <message>
        <source>to left</source>
        <translation>靠左</translation>
    </message>
    <message>
        <source>to right</source>
        <translation>靠右</translation>
    </message>
    <message>
        <source>Antialias</source>
        <translation>消除鋸齒</translation>
    </message>
    <message>
        <source>The text is too long: at most %1 characters fit.</source>
        <translation>文字太長:最多只能容納 %1 個字元。</translation>
    </message>
</context>
<context>
    <name>CRepairDlg</name>
    <message>
        <source>Repair</source>
        <translation>修復</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>色彩空間</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>半徑</translation>
    </message>
    <message>
        <source>Iterations</source>
        <translation>反覆次數</translation>
    </message>
</context>
<context>
    <name>CResampleDlg</name>
    <message>
        <source>Resample</source>
        <translation>影像大小調整</translation>
    </message>
    <message>
        <source>Size factor</source>
        <translation>放大倍數：</translation>
    </message>
    <message>
        <source>Pixel Width x Height</source>
        <translation>點數寬x高</translation>
    </message>
    <message>
        <source>Maintain original aspect ratio</source>
        <translation>約束比例</translation>
    </message>
    <message>
        <source>Interpolation:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New size:</source>
        <translation>重定影像點數：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CRotateDlg</name>
    <message>
        <source>Rotate</source>
        <translation>任意角旋轉</translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation>保持原始大小</translation>
    </message>
    <message>
        <source>Angle [degrees]</source>
        <translation>角度[百分比]</translation>
    </message>
    <message>
        <source>Interpolation method</source>
        <translation>插補方法</translation>
    </message>
    <message>
        <source>Overflow method</source>
        <translation>溢出方法</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CSkewDlg</name>
    <message>
        <source>Skew</source>
        <translation>扭轉設定</translation>
    </message>
    <message>
        <source>Pivot</source>
        <translation>中心點</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <source>Slope</source>
        <translation>斜面</translation>
    </message>
    <message>
        <source>Enable interpolation</source>
        <translation>自動補差</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CSkewDlgGroup</name>
    <message>
        <source>Skew</source>
        <translation>偏斜</translation>
    </message>
</context>
<context>
    <name>CThresholdDlg</name>
    <message>
        <source>Threshold</source>
        <translation>臨界值</translation>
    </message>
    <message>
        <source>Preserve colors less than the threshold</source>
        <translation>保留低於臨界值的顏色</translation>
    </message>
    <message>
        <source>Level [0 ... 255]</source>
        <translation>臨界值 [0 ... 255]</translation>
    </message>
    <message>
        <source>Mean lightness level = </source>
        <translation>平均亮度 = </translation>
    </message>
    <message>
        <source>Optimal threshold level = </source>
        <translation>最佳臨界值 = </translation>
    </message>
    <message>
        <source>Optimal thresh. with mask = </source>
        <translation>遮罩最佳臨界值 = </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CTwain</name>
    <message>
        <source>Mode:</source>
        <translation>模式:</translation>
    </message>
    <message>
        <source>Resolution (dpi):</source>
        <translation>解析度 (dpi):</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>來源:</translation>
    </message>
    <message>
        <source>Select Source</source>
        <translation>選擇來源</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>選取</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The scanner sent no image.</source>
        <translation>掃描器沒有傳來影像。</translation>
    </message>
    <message>
        <source>The scanner sent an empty image.</source>
        <translation>掃描器傳來的影像是空的。</translation>
    </message>
    <message>
        <source>The scanner sent an incomplete image.</source>
        <translation>掃描器傳來的影像不完整。</translation>
    </message>
    <message>
        <source>The scanner's sample depth %1 is not supported.</source>
        <translation>不支援掃描器的取樣深度 %1。</translation>
    </message>
    <message>
        <source>The scanner cannot be opened.</source>
        <translation>無法開啟掃描器。</translation>
    </message>
    <message>
        <source>The scanned image is too large.</source>
        <translation>掃描的影像太大。</translation>
    </message>
    <message>
        <source>Scan from %1</source>
        <translation>從 %1 掃描</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>掃描</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Not enough memory for the scan.</source>
        <translation>記憶體不足，無法掃描。</translation>
    </message>
</context>
<context>
    <name>CWinApp</name>
    <message>
        <source>Not enough memory for this command.</source>
        <translation>記憶體不足，無法執行這個命令。</translation>
    </message>
</context>
<context>
    <name>CommandWorker</name>
    <message>
        <source>Not enough memory for the undo step</source>
        <translation>記憶體不足,無法建立復原步驟</translation>
    </message>
    <message>
        <source>Not enough memory for the operation</source>
        <translation>記憶體不足,無法執行這項操作</translation>
    </message>
    <message>
        <source>The operation failed</source>
        <translation>操作失敗</translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Context</source>
        <translation>快顯功能表</translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation>復原(&amp;U)	Ctrl+Z</translation>
    </message>
    <message>
        <source>Redo	Ctrl+Y</source>
        <translation>重做	Ctrl+Y</translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation>複製(&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>左右翻轉</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>上下翻轉</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>向左旋轉</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>向右旋轉</translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation>自由旋轉</translation>
    </message>
    <message>
        <source>Resample...</source>
        <translation>影像大小調整…</translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation>畫布大小調整…</translation>
    </message>
    <message>
        <source>Skew...</source>
        <translation>扭轉設定</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Opacity...</source>
        <translation>不透明度...</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>選項...</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>負片</translation>
    </message>
    <message>
        <source>Gray Scale</source>
        <translation>灰階</translation>
    </message>
    <message>
        <source>Dither...</source>
        <translation>抖動</translation>
    </message>
    <message>
        <source>Threshold...</source>
        <translation>臨界值...</translation>
    </message>
    <message>
        <source>Adaptive Threshold</source>
        <translation>自適應臨界值</translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>調亮</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>調暗</translation>
    </message>
    <message>
        <source>More Contrast</source>
        <translation>增加對比</translation>
    </message>
    <message>
        <source>Less Contrast</source>
        <translation>降低對比</translation>
    </message>
    <message>
        <source>More Saturation (hsl)</source>
        <translation>增加飽和度 (hsl)</translation>
    </message>
    <message>
        <source>More Saturation (yuv)</source>
        <translation>增加飽和度 (yuv)</translation>
    </message>
    <message>
        <source>Less Saturation</source>
        <translation>降低飽和度</translation>
    </message>
    <message>
        <source>Decrease Bpp...</source>
        <translation>减少顏色深度…</translation>
    </message>
    <message>
        <source>Increase Bpp...</source>
        <translation>添加顏色深度…</translation>
    </message>
    <message>
        <source>Count Colors ...</source>
        <translation>計算顏色數目…</translation>
    </message>
</context>
<context>
    <name>DataExchange</name>
    <message>
        <source>Please enter an integer.</source>
        <translation>請輸入整數。</translation>
    </message>
    <message>
        <source>Please enter a positive integer.</source>
        <translation>請輸入正整數。</translation>
    </message>
    <message>
        <source>Please enter an integer between 0 and 255.</source>
        <translation>請輸入 0 到 255 之間的整數。</translation>
    </message>
    <message>
        <source>Please enter a number.</source>
        <translation>請輸入數字。</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>請輸入 %1 到 %2 之間的整數。</translation>
    </message>
    <message>
        <source>Please enter a number between %1 and %2.</source>
        <translation>請輸入 %1 到 %2 之間的數字。</translation>
    </message>
    <message>
        <source>Please enter no more than %1 characters.</source>
        <translation>請輸入不超過 %1 個字元。</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>開啟檔案</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>儲存檔案</translation>
    </message>
</context>
<context>
    <name>DocumentTypes</name>
    <message>
        <source>Supported files</source>
        <translation>支持文件</translation>
    </message>
    <message>
        <source>BMP files</source>
        <translation>BMP 文件</translation>
    </message>
    <message>
        <source>GIF files</source>
        <translation>GIF 文件</translation>
    </message>
    <message>
        <source>JPG files</source>
        <translation>JPG 文件</translation>
    </message>
    <message>
        <source>PNG files</source>
        <translation>PNG 文件</translation>
    </message>
    <message>
        <source>MNG files</source>
        <translation>MNG 文件</translation>
    </message>
    <message>
        <source>ICO CUR files</source>
        <translation>ICO 文件</translation>
    </message>
    <message>
        <source>TIF files</source>
        <translation>TIF 文件</translation>
    </message>
    <message>
        <source>TGA files</source>
        <translation>TGA 文件</translation>
    </message>
    <message>
        <source>PCX files</source>
        <translation>PCX 文件</translation>
    </message>
    <message>
        <source>WBMP files</source>
        <translation>WBMP 文件</translation>
    </message>
    <message>
        <source>WMF EMF files</source>
        <translation>WMF 文件</translation>
    </message>
    <message>
        <source>JP2 files</source>
        <translation>JP2 文件</translation>
    </message>
    <message>
        <source>JPC files</source>
        <translation>JPC 文件</translation>
    </message>
    <message>
        <source>PGX files</source>
        <translation>PGX 文件</translation>
    </message>
    <message>
        <source>RAS files</source>
        <translation>RAS 文件</translation>
    </message>
    <message>
        <source>PNM files</source>
        <translation>PNM 文件</translation>
    </message>
    <message>
        <source>SKA files</source>
        <translation>SKA 文件</translation>
    </message>
    <message>
        <source>RAW files</source>
        <translation>RAW 文件</translation>
    </message>
    <message>
        <source>PSD files</source>
        <translation>PSD 文件</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>Open image file</source>
        <translation>打开图像文件</translation>
    </message>
    <message>
        <source>Save image file</source>
        <translation>保存图像文件</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;File</source>
        <translation>檔案(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;New	Ctrl+N</source>
        <translation>新增(&amp;N)	Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>開啟(&amp;O)...	Ctrl+O</translation>
    </message>
    <message>
        <source>Select Source...</source>
        <translation>選擇來源...</translation>
    </message>
    <message>
        <source>Acquire...</source>
        <translation>擷取影像...</translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation>列印設定(&amp;R)...</translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation>最近的檔案</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>結束(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編輯(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Paste	Ctrl+V</source>
        <translation>貼上(&amp;P)	Ctrl+V</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>檢視(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>工具列(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>狀態列(&amp;S)</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全螢幕</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>關閉(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Save	Ctrl+S</source>
        <translation>儲存(&amp;S)	Ctrl+S</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>另存新檔(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Print...	Ctrl+P</source>
        <translation>列印(&amp;P)...	Ctrl+P</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>預覽列印(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation>復原(&amp;U)	Ctrl+Z</translation>
    </message>
    <message>
        <source>Redo	Ctrl+Y</source>
        <translation>重做	Ctrl+Y</translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation>複製(&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>選取</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>縮放</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Tracker</source>
        <translation>矩形選取</translation>
    </message>
    <message>
        <source>Flood Fill</source>
        <translation>填滿</translation>
    </message>
    <message>
        <source>Str&amp;etch mode</source>
        <translation>延展模式(&amp;E)</translation>
    </message>
    <message>
        <source>Smooth</source>
        <translation>平滑</translation>
    </message>
    <message>
        <source>Zoom In	+</source>
        <translation>放大	+</translation>
    </message>
    <message>
        <source>Zoom Out	-</source>
        <translation>縮小	-</translation>
    </message>
    <message>
        <source>Normal Viewing (1:1)	/</source>
        <translation>原始大小 (1:1)	/</translation>
    </message>
    <message>
        <source>Previous Frame</source>
        <translation>上一個畫格</translation>
    </message>
    <message>
        <source>Next Frame</source>
        <translation>下一個畫格</translation>
    </message>
    <message>
        <source>Play Animation</source>
        <translation>播放動畫</translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation>Pictrel(&amp;I)</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>左右翻轉</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>上下翻轉</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>向左旋轉</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>向右旋轉</translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation>自由旋轉…</translation>
    </message>
    <message>
        <source>Resample...</source>
        <translation>影像大小調整…</translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation>畫布大小調整…</translation>
    </message>
    <message>
        <source>Skew...</source>
        <translation>扭轉設定</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Remove Selection</source>
        <translation>取消選取</translation>
    </message>
    <message>
        <source>Opacity...</source>
        <translation>不透明度...</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>選項...</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>色彩(&amp;C)</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>負片</translation>
    </message>
    <message>
        <source>Gray Scale</source>
        <translation>灰階</translation>
    </message>
    <message>
        <source>Dither...</source>
        <translation>抖動...</translation>
    </message>
    <message>
        <source>Threshold...</source>
        <translation>臨界值...</translation>
    </message>
    <message>
        <source>Adaptive Threshold</source>
        <translation>自適應臨界值</translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>調亮</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>調暗</translation>
    </message>
    <message>
        <source>More Contrast</source>
        <translation>增加對比</translation>
    </message>
    <message>
        <source>Less Contrast</source>
        <translation>降低對比</translation>
    </message>
    <message>
        <source>More Saturation (hsl)</source>
        <translation>增加飽和度 (hsl)</translation>
    </message>
    <message>
        <source>More Saturation (yuv)</source>
        <translation>增加飽和度 (yuv)</translation>
    </message>
    <message>
        <source>Less Saturation</source>
        <translation>降低飽和度</translation>
    </message>
    <message>
        <source>Decrease Bpp...</source>
        <translation>减少顏色深度…</translation>
    </message>
    <message>
        <source>Increase Bpp...</source>
        <translation>添加顏色深度…</translation>
    </message>
    <message>
        <source>Count Colors ...</source>
        <translation>計算顏色數目…</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>視窗(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>開新視窗(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>重疊顯示(&amp;C)</translation>
    </message>
    <message>
        <source>Tile &amp;Horizontally</source>
        <translation>水平並排(&amp;H)</translation>
    </message>
    <message>
        <source>Tile &amp;Vertically</source>
        <translation>垂直並排(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Arrange Icons</source>
        <translation>排列圖示(&amp;A)</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>全部關閉</translation>
    </message>
    <message>
        <source>Duplicate	Ctrl+D</source>
        <translation>複製影像	Ctrl+D</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>Create a new image window
New</source>
        <translation>建立新的影像視窗
新增</translation>
    </message>
    <message>
        <source>Open an image file
Open</source>
        <translation>開啟影像檔
開啟</translation>
    </message>
    <message>
        <source>Close the active image
Close</source>
        <translation>關閉目前的影像
關閉</translation>
    </message>
    <message>
        <source>Save the active image
Save</source>
        <translation>儲存目前的影像
儲存</translation>
    </message>
    <message>
        <source>Save the active image under a new name and type
Save As</source>
        <translation>以新的名稱和類型儲存目前的影像
另存新檔</translation>
    </message>
    <message>
        <source>Print the active image
Print</source>
        <translation>列印目前的影像
列印</translation>
    </message>
    <message>
        <source>Show the printed page
Print Preview</source>
        <translation>顯示列印的頁面
預覽列印</translation>
    </message>
    <message>
        <source>Choose the printer and the paper
Print Setup</source>
        <translation>選擇印表機和紙張
列印設定</translation>
    </message>
    <message>
        <source>Open this image</source>
        <translation>開啟這個影像</translation>
    </message>
    <message>
        <source>Quit the program
Exit</source>
        <translation>結束程式
結束</translation>
    </message>
    <message>
        <source>Choose the scanner to acquire from
Select Source</source>
        <translation>選擇要擷取影像的掃描器
選擇來源</translation>
    </message>
    <message>
        <source>Acquire images from the scanner
Acquire</source>
        <translation>從掃描器擷取影像
擷取</translation>
    </message>
    <message>
        <source>Undo the last change
Undo</source>
        <translation>復原上一個變更
復原</translation>
    </message>
    <message>
        <source>Redo the change undone last
Redo</source>
        <translation>重做上一個復原的變更
重做</translation>
    </message>
    <message>
        <source>Copy the image or its selection to the clipboard
Copy</source>
        <translation>將影像或選取範圍複製到剪貼簿
複製</translation>
    </message>
    <message>
        <source>Open the clipboard's image as a new image
Paste</source>
        <translation>將剪貼簿的影像開成新影像
貼上</translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle Toolbar</source>
        <translation>顯示或隱藏工具列
工具列</translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle Status Bar</source>
        <translation>顯示或隱藏狀態列
狀態列</translation>
    </message>
    <message>
        <source>Use the whole screen for the images
Full Screen</source>
        <translation>以整個螢幕顯示影像
全螢幕</translation>
    </message>
    <message>
        <source>Drag the image to scroll it
Move</source>
        <translation>拖曳影像以捲動
移動</translation>
    </message>
    <message>
        <source>Left = Free Hand /  Left+Shift = Rect --&gt; Right = Rotate / Right+CTRL = Move
Select</source>
        <translation>左鍵 = 手繪 / 左鍵+Shift = 矩形 --&gt; 右鍵 = 旋轉 / 右鍵+CTRL = 移動
選取</translation>
    </message>
    <message>
        <source>Left click zooms in, right click zooms out
Zoom</source>
        <translation>左鍵放大,右鍵縮小
縮放</translation>
    </message>
    <message>
        <source>Click to place the text box
Text</source>
        <translation>按一下放置文字方塊
文字</translation>
    </message>
    <message>
        <source>Drag a rectangle selection
Tracker</source>
        <translation>拖曳矩形選取範圍
矩形選取</translation>
    </message>
    <message>
        <source>Click to fill an area
Flood Fill</source>
        <translation>按一下填滿區域
填滿</translation>
    </message>
    <message>
        <source>Stretch the image over the window
Stretch</source>
        <translation>將影像延展到整個視窗
延展</translation>
    </message>
    <message>
        <source>Smooth the scaled image
Smooth</source>
        <translation>平滑縮放後的影像
平滑</translation>
    </message>
    <message>
        <source>Enlarge the view
Zoom In</source>
        <translation>放大檢視
放大</translation>
    </message>
    <message>
        <source>Reduce the view
Zoom Out</source>
        <translation>縮小檢視
縮小</translation>
    </message>
    <message>
        <source>Show the image at its pixel size
Normal Viewing</source>
        <translation>以像素大小顯示影像
原始大小</translation>
    </message>
    <message>
        <source>Show the previous frame
Previous Frame</source>
        <translation>顯示上一個畫格
上一個畫格</translation>
    </message>
    <message>
        <source>Show the next frame
Next Frame</source>
        <translation>顯示下一個畫格
下一個畫格</translation>
    </message>
    <message>
        <source>Play the frames as an animation
Play Animation</source>
        <translation>以動畫播放畫格
播放動畫</translation>
    </message>
    <message>
        <source>Mirror the image left to right
Mirror</source>
        <translation>將影像左右翻轉
左右翻轉</translation>
    </message>
    <message>
        <source>Flip the image upside down
Flip</source>
        <translation>將影像上下翻轉
上下翻轉</translation>
    </message>
    <message>
        <source>Turn the image a quarter to the left
Rotate Left</source>
        <translation>將影像向左旋轉 90 度
向左旋轉</translation>
    </message>
    <message>
        <source>Turn the image a quarter to the right
Rotate Right</source>
        <translation>將影像向右旋轉 90 度
向右旋轉</translation>
    </message>
    <message>
        <source>Rotate the image by an angle
Rotate</source>
        <translation>依角度旋轉影像
旋轉</translation>
    </message>
    <message>
        <source>Change the image's size in pixels
Resample</source>
        <translation>變更影像的像素大小
重新取樣</translation>
    </message>
    <message>
        <source>Enlarge the canvas around the image
Canvas Size</source>
        <translation>擴大影像周圍的畫布
畫布大小</translation>
    </message>
    <message>
        <source>Slant the image
Skew</source>
        <translation>傾斜影像
傾斜</translation>
    </message>
    <message>
        <source>Cut the image to its selection
Crop</source>
        <translation>將影像裁切為選取範圍
裁切</translation>
    </message>
    <message>
        <source>Remove the selection
Remove Selection</source>
        <translation>取消選取範圍
取消選取</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Codec settings and image information
Options</source>
        <translation>編碼設定與影像資訊
選項</translation>
    </message>
    <message>
        <source>Invert the colours
Negative</source>
        <translation>反轉色彩
負片</translation>
    </message>
    <message>
        <source>Turn the image into shades of grey
Gray Scale</source>
        <translation>將影像轉為灰階
灰階</translation>
    </message>
    <message>
        <source>Reduce the image to black and white with a dither
Dither</source>
        <translation>以抖動將影像轉為黑白
抖動</translation>
    </message>
    <message>
        <source>Threshold
Threshold</source>
        <translation>臨界值
臨界值</translation>
    </message>
    <message>
        <source>Black and white with a local threshold
Adaptive Threshold</source>
        <translation>以局部臨界值轉為黑白
自適應臨界值</translation>
    </message>
    <message>
        <source>Make the image lighter
Lighten</source>
        <translation>讓影像變亮
調亮</translation>
    </message>
    <message>
        <source>Make the image darker
Darken</source>
        <translation>讓影像變暗
調暗</translation>
    </message>
    <message>
        <source>Raise the contrast
More Contrast</source>
        <translation>提高對比
增加對比</translation>
    </message>
    <message>
        <source>Lower the contrast
Less Contrast</source>
        <translation>降低對比
降低對比</translation>
    </message>
    <message>
        <source>Stronger colours (HSL)
More Saturation (hsl)</source>
        <translation>色彩更鮮豔 (HSL)
增加飽和度 (hsl)</translation>
    </message>
    <message>
        <source>Stronger colours (YUV)
More Saturation (yuv)</source>
        <translation>色彩更鮮豔 (YUV)
增加飽和度 (yuv)</translation>
    </message>
    <message>
        <source>Paler colours
Less Saturation</source>
        <translation>色彩更淡
降低飽和度</translation>
    </message>
    <message>
        <source>Fewer bits per pixel
Decrease Bpp</source>
        <translation>減少每像素位元數
降低色彩深度</translation>
    </message>
    <message>
        <source>More bits per pixel
Increase Bpp</source>
        <translation>增加每像素位元數
提高色彩深度</translation>
    </message>
    <message>
        <source>Count the colours of the image
Count Colors</source>
        <translation>計算影像的色彩數目
計算色彩數目</translation>
    </message>
    <message>
        <source>Soften the image
Soften</source>
        <translation>柔化影像
柔化</translation>
    </message>
    <message>
        <source>Gaussian blur 3x3
Gaussian 3x3</source>
        <translation>高斯模糊 3x3
高斯 3x3</translation>
    </message>
    <message>
        <source>Sharpen the image
Sharpen</source>
        <translation>銳利化影像
銳利化</translation>
    </message>
    <message>
        <source>Blur the flat areas only
Selective Blur</source>
        <translation>只模糊平坦區域
選擇性模糊</translation>
    </message>
    <message>
        <source>Sharpen with an unsharp mask
Unsharp Mask</source>
        <translation>以遮色片銳利化
遮色片銳利化</translation>
    </message>
    <message>
        <source>Erode the image
Erode</source>
        <translation>侵蝕影像
侵蝕</translation>
    </message>
    <message>
        <source>Dilate the image
Dilate</source>
        <translation>擴張影像
擴張</translation>
    </message>
    <message>
        <source>Open another window on the active image
New Window</source>
        <translation>為目前的影像開啟另一個視窗
開新視窗</translation>
    </message>
    <message>
        <source>Arrange the windows overlapping
Cascade Windows</source>
        <translation>重疊排列視窗
重疊顯示</translation>
    </message>
    <message>
        <source>Arrange the windows as rows
Tile Horizontally</source>
        <translation>將視窗排成橫列
水平並排</translation>
    </message>
    <message>
        <source>Arrange the windows as columns
Tile Vertically</source>
        <translation>將視窗排成直欄
垂直並排</translation>
    </message>
    <message>
        <source>Line up the minimised windows at the bottom
Arrange Icons</source>
        <translation>將最小化的視窗排在底部
排列圖示</translation>
    </message>
    <message>
        <source>Close all</source>
        <translation>全部關閉</translation>
    </message>
    <message>
        <source>Open a copy of the active image
Duplicate</source>
        <translation>開啟目前影像的複本
複製影像</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright
About</source>
        <translation>顯示程式資訊、版本編號與著作權
關於</translation>
    </message>
    <message>
        <source>Make Image from Resource
Image from Resource</source>
        <translation>從資源建立影像
從資源建立影像</translation>
    </message>
    <message>
        <source>Load JPEG Resource</source>
        <translation>載入 JPEG 資源</translation>
    </message>
    <message>
        <source>Load Icon Resource</source>
        <translation>載入圖示資源</translation>
    </message>
    <message>
        <source>Load Gif Resource</source>
        <translation>載入 GIF 資源</translation>
    </message>
    <message>
        <source>Load Png Resource</source>
        <translation>載入 PNG 資源</translation>
    </message>
    <message>
        <source>Load Tif Resource</source>
        <translation>載入 TIF 資源</translation>
    </message>
    <message>
        <source>Creates a multi page TIF file </source>
        <translation>建立多頁 TIF 檔案</translation>
    </message>
    <message>
        <source>Pictrel Save Animated GIF</source>
        <translation>Pictrel 儲存動畫 GIF</translation>
    </message>
    <message>
        <source>Download from URL </source>
        <translation>從網址下載</translation>
    </message>
    <message>
        <source>CreateFromArray</source>
        <translation>從陣列建立影像</translation>
    </message>
    <message>
        <source>Creates a multi page ICO file </source>
        <translation>建立多頁 ICO 檔案</translation>
    </message>
    <message>
        <source>https://pictrel.example.org/</source>
        <translation>https://pictrel.example.org/</translation>
    </message>
    <message>
        <source>https://pictrel.example.org/articles/pictrel.html</source>
        <translation>https://pictrel.example.org/articles/pictrel.html</translation>
    </message>
    <message>
        <source>Add Shadow...
Add Shadow...</source>
        <translation>加上陰影...
加上陰影...</translation>
    </message>
    <message>
        <source>Set Transparency... (click on the image)</source>
        <translation>設定透明色... (按一下影像)</translation>
    </message>
    <message>
        <source>Remove Transparency
Remove Transparency</source>
        <translation>移除透明色
移除透明色</translation>
    </message>
    <message>
        <source>Get Transparency Mask
Get Transparency Mask</source>
        <translation>取得透明遮罩
取得透明遮罩</translation>
    </message>
    <message>
        <source>Remove Alpha Channel</source>
        <translation>移除 Alpha 色版</translation>
    </message>
    <message>
        <source>Invert Alpha Channel</source>
        <translation>反轉 Alpha 色版</translation>
    </message>
    <message>
        <source>Toggle Alpha Palette </source>
        <translation>切換調色板的 Alpha</translation>
    </message>
    <message>
        <source>Strip Alpha</source>
        <translation>去除 Alpha</translation>
    </message>
    <message>
        <source>Create from lightness</source>
        <translation>由亮度建立 Alpha</translation>
    </message>
    <message>
        <source>Split RGB</source>
        <translation>分離 RGB 色版</translation>
    </message>
    <message>
        <source>Split YUV</source>
        <translation>分離 YUV 色版</translation>
    </message>
    <message>
        <source>Split HSL</source>
        <translation>分離 HSL 色版</translation>
    </message>
    <message>
        <source>Split to CMYK</source>
        <translation>分離為 CMYK 色版</translation>
    </message>
    <message>
        <source>Split YIQ</source>
        <translation>分離 YIQ 色版</translation>
    </message>
    <message>
        <source>Split XYZ</source>
        <translation>分離 XYZ 色版</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>分離 Alpha 色版</translation>
    </message>
    <message>
        <source>Combine</source>
        <translation>合併色版</translation>
    </message>
    <message>
        <source>Pseudo Colors
Pseudo Colors</source>
        <translation>虛擬色彩
虛擬色彩</translation>
    </message>
    <message>
        <source>Colorize...
Colorize...</source>
        <translation>著色...
著色...</translation>
    </message>
    <message>
        <source>Gamma
Gamma</source>
        <translation>Gamma 校正
Gamma 校正</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>修復...</translation>
    </message>
    <message>
        <source>Palette
Palette</source>
        <translation>調色板
調色板</translation>
    </message>
    <message>
        <source>FFT</source>
        <translation>FFT</translation>
    </message>
    <message>
        <source>Ellipse transform
Ellipse transform</source>
        <translation>橢圓轉換
橢圓轉換</translation>
    </message>
    <message>
        <source>custom filter</source>
        <translation>自訂濾鏡</translation>
    </message>
    <message>
        <source>Mix</source>
        <translation>混合</translation>
    </message>
    <message>
        <source>DataExt</source>
        <translation>資料擷取</translation>
    </message>
    <message>
        <source>JPEG compression ...</source>
        <translation>JPEG 壓縮 ...</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>Time (s): %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowCapture</name>
    <message>
        <source>Window capture needs an X11 display, and this session has none.</source>
        <translation>擷取視窗需要 X11 顯示器,但這個工作階段沒有。</translation>
    </message>
    <message>
        <source>The window is gone.</source>
        <translation>視窗已經不存在。</translation>
    </message>
    <message>
        <source>The screen cannot be read.</source>
        <translation>無法讀取螢幕。</translation>
    </message>
    <message>
        <source>The screen's pixel format (%1 bits) is not supported.</source>
        <translation>不支援螢幕的像素格式 (%1 位元)。</translation>
    </message>
</context>
</TS>

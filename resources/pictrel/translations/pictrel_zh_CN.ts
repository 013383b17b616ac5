<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
        <translation>着色</translation>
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
        <translation>饱和度: [0 : 255]</translation>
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
        <translation>红色: [-255 : 255]</translation>
    </message>
    <message>
        <source>Green: [-255 : 255]</source>
        <translation>绿色: [-255 : 255]</translation>
    </message>
    <message>
        <source>Blue:    [-255 : 255]</source>
        <translation>蓝色: [-255 : 255]</translation>
    </message>
    <message>
        <source>Solarize</source>
        <translation>曝光过度</translation>
    </message>
    <message>
        <source>Lightness [0 : 255]</source>
        <translation>亮度 [0 : 255]</translation>
    </message>
    <message>
        <source>Linked colors</source>
        <translation>颜色联动</translation>
    </message>
    <message>
        <source>Colors...</source>
        <translation>颜色...</translation>
    </message>
</context>
<context>
    <name>CCombineDlg</name>
    <message>
        <source>Combine</source>
        <translation>合并通道</translation>
    </message>
    <message>
        <source>Red / H /  Y /  X channel source:</source>
        <translation>红 / H / Y / X 通道来源:</translation>
    </message>
    <message>
        <source>Green / S / U /  I /  Y channel source:</source>
        <translation>绿 / S / U / I / Y 通道来源:</translation>
    </message>
    <message>
        <source>Blue / L /  V / Q /  Z channel source:</source>
        <translation>蓝 / L / V / Q / Z 通道来源:</translation>
    </message>
    <message>
        <source>Alpha channel source:</source>
        <translation>Alpha 通道来源:</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>颜色空间</translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(无)</translation>
    </message>
</context>
<context>
    <name>CCustomFilterDlg</name>
    <message>
        <source>Custom Filter</source>
        <translation>自定义滤镜</translation>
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
        <translation>锐化 3x3</translation>
    </message>
    <message>
        <source>Edge 3x3</source>
        <translation>边缘 3x3</translation>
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
        <translation>修正参数</translation>
    </message>
    <message>
        <source>Divisor:</source>
        <translation>除数:</translation>
    </message>
    <message>
        <source>Bias:</source>
        <translation>偏移量:</translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation>卷积核</translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation>加载 ...</translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation>保存 ...</translation>
    </message>
    <message>
        <source>Unknown contents!</source>
        <translation>无法识别的内容!</translation>
    </message>
</context>
<context>
    <name>CDataExtractionDlg</name>
    <message>
        <source>Data Extraction</source>
        <translation>数据提取</translation>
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
        <translation>坐标轴</translation>
    </message>
    <message>
        <source>Logarithmic X axis (Log10)</source>
        <translation>对数 X 轴 (Log10)</translation>
    </message>
    <message>
        <source>Logarithmic Y axis (Log10)</source>
        <translation>对数 Y 轴 (Log10)</translation>
    </message>
    <message>
        <source>Data Detection</source>
        <translation>数据检测</translation>
    </message>
    <message>
        <source>Gray level less than threshold:</source>
        <translation>灰度低于阈值:</translation>
    </message>
    <message>
        <source>(min=0; max=255)</source>
        <translation>(最小=0; 最大=255)</translation>
    </message>
    <message>
        <source>Match color :</source>
        <translation>匹配颜色 :</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Output Y Data</source>
        <translation>输出 Y 数据</translation>
    </message>
    <message>
        <source>min max</source>
        <translation>最小值和最大值</translation>
    </message>
    <message>
        <source>average</source>
        <translation>平均值</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>处理</translation>
    </message>
    <message>
        <source>click to select a new color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>null image pointer!!!</source>
        <translation>图像指针为空!!!</translation>
    </message>
    <message>
        <source>empty image!!!</source>
        <translation>图像为空!!!</translation>
    </message>
    <message>
        <source>Logarithmic X axis must have both Xmin and Xmax greater than zero
(values are real, not logarithimic. Example: use '0.01', not '-2')</source>
        <translation>对数 X 轴的 Xmin 和 Xmax 都必须大于零
(数值是实际值,不是对数。例如:请用 '0.01',不要用 '-2')</translation>
    </message>
    <message>
        <source>Logarithmic Y axis must have both Ymin and Ymax greater than zero
(values are real, not logarithimic. Example: use '0.01', not '-2')</source>
        <translation>对数 Y 轴的 Ymin 和 Ymax 都必须大于零
(数值是实际值,不是对数。例如:请用 '0.01',不要用 '-2')</translation>
    </message>
    <message>
        <source>%1 points saved to clipboard</source>
        <translation>已将 %1 个点复制到剪贴板</translation>
    </message>
</context>
<context>
    <name>CDecreaseBppDlg</name>
    <message>
        <source>Decrease Bpp</source>
        <translation>减少颜色深度</translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation>颜色深度(位)</translation>
    </message>
    <message>
        <source>Palette</source>
        <translation>调色板</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>Optimized</source>
        <translation>优化</translation>
    </message>
    <message>
        <source> Error Diffusion</source>
        <translation>错误扩散</translation>
    </message>
    <message>
        <source>Limit max colors:</source>
        <translation>限制最大颜色:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>是否保存对 %1 的更改?</translation>
    </message>
</context>
<context>
    <name>CDownloadFromUrlDlg</name>
    <message>
        <source>Download from URL</source>
        <translation>从网址下载</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>网址</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>cannot open internet session</source>
        <translation>无法打开互联网会话</translation>
    </message>
    <message>
        <source>cannot connect to remote server</source>
        <translation>无法连接到远程服务器</translation>
    </message>
    <message>
        <source>Failed in call to HttpOpenRequest</source>
        <translation>调用 HttpOpenRequest 失败</translation>
    </message>
    <message>
        <source>An error occurred while downloading the file</source>
        <translation>下载文件时出错</translation>
    </message>
    <message>
        <source>The file is larger than %1 bytes.</source>
        <translation>文件大于 %1 字节。</translation>
    </message>
    <message>
        <source>Not enough memory for the download</source>
        <translation>内存不足，无法下载</translation>
    </message>
    <message>
        <source>The server answered with the HTTP status %1.</source>
        <translation>服务器返回 HTTP 状态 %1。</translation>
    </message>
    <message>
        <source>Connecting to site...</source>
        <translation>正在连接到网站...</translation>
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
        <translation>调整画布大小</translation>
    </message>
    <message>
        <source>New dimension</source>
        <translation>新尺寸</translation>
    </message>
    <message>
        <source>Center Horizontal</source>
        <translation>水平居中</translation>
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
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>Enlarge sides</source>
        <translation>放大边框</translation>
    </message>
    <message>
        <source>Use image background</source>
        <translation>使用图片背景色</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>背景色</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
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
        <translation>实部</translation>
    </message>
    <message>
        <source>Imaginary</source>
        <translation>虚部</translation>
    </message>
    <message>
        <source>Inverse</source>
        <translation>逆变换</translation>
    </message>
    <message>
        <source>Compute magnitude</source>
        <translation>计算幅度</translation>
    </message>
    <message>
        <source>Force FFT</source>
        <translation>强制 FFT</translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(无)</translation>
    </message>
</context>
<context>
    <name>CFloodFillDlg</name>
    <message>
        <source>Flood Fill</source>
        <translation>填充</translation>
    </message>
    <message>
        <source>Fill Color</source>
        <translation>填充颜色</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>容差</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>select</source>
        <translation>选择</translation>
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
        <translation>通道联动</translation>
    </message>
    <message>
        <source>Correction [0...5]</source>
        <translation>校正值 [0...5]</translation>
    </message>
    <message>
        <source>Independent channels</source>
        <translation>各通道独立</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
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
        <translation>图像深度设置</translation>
    </message>
    <message>
        <source>Bpp</source>
        <translation>图像深度(位)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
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
        <translation>JPEG 压缩</translation>
    </message>
    <message>
        <source>Quality [0 ... 100]</source>
        <translation>质量 [0 ... 100]</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Jpeg standard (JPG)</source>
        <translation>标准 Jpeg (JPG)</translation>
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
        <translation>剪贴板图像 %1</translation>
    </message>
    <message>
        <source>Acquired Image %1</source>
        <translation>获取的图像 %1</translation>
    </message>
    <message>
        <source>Captured Image %1</source>
        <translation>截取的画面 %1</translation>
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
        <translation>直方图</translation>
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
        <translation>目标图像 :</translation>
    </message>
    <message>
        <source>Src :</source>
        <translation>源图像 :</translation>
    </message>
    <message>
        <source>OpType :</source>
        <translation>运算方式 :</translation>
    </message>
    <message>
        <source>Source options</source>
        <translation>源选项</translation>
    </message>
    <message>
        <source>X offset :</source>
        <translation>X 偏移 :</translation>
    </message>
    <message>
        <source>Y offset :</source>
        <translation>Y 偏移 :</translation>
    </message>
    <message>
        <source>Mix alpha channel</source>
        <translation>混合 Alpha 通道</translation>
    </message>
    <message>
        <source>Refresh Preview</source>
        <translation>刷新预览</translation>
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
        <translation>确定</translation>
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
        <translation>选项</translation>
    </message>
    <message>
        <source>JPEG quality [0 ... 100]</source>
        <translation>JPEG 质量 [0 ... 100]</translation>
    </message>
    <message>
        <source>X resolution [DPI]</source>
        <translation>X 分辨率 [DPI]</translation>
    </message>
    <message>
        <source>Y resolution [DPI]</source>
        <translation>Y 分辨率 [DPI]</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>Default : auto</source>
        <translation>默认 : 自动</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>CCITT RLE</source>
        <translation>CCITT RLE</translation>
    </message>
    <message>
        <source>Fax</source>
        <translation>传真</translation>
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
        <translation>默认 : LZW</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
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
        <translation>LIN 插补 (默认)</translation>
    </message>
    <message>
        <source>VNG interp.</source>
        <translation>VNG 插补</translation>
    </message>
    <message>
        <source>PPG interp.</source>
        <translation>PPG 插补</translation>
    </message>
    <message>
        <source>AHD interp.</source>
        <translation>AHD 插补</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>Default : not interlaced</source>
        <translation>默认 : 非隔行</translation>
    </message>
    <message>
        <source>interlaced</source>
        <translation>隔行</translation>
    </message>
    <message>
        <source>Compression level</source>
        <translation>压缩级别</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>No compression</source>
        <translation>不压缩</translation>
    </message>
    <message>
        <source>Best speed</source>
        <translation>最快速度</translation>
    </message>
    <message>
        <source>Best compression</source>
        <translation>最佳压缩</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Default : baseline</source>
        <translation>默认 : 基线</translation>
    </message>
    <message>
        <source>progressive</source>
        <translation>渐进式</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>优化</translation>
    </message>
    <message>
        <source>Sub sampling</source>
        <translation>子采样</translation>
    </message>
    <message>
        <source>4:1:1 (high - default)</source>
        <translation>4:1:1 (高 - 默认)</translation>
    </message>
    <message>
        <source>4:2:2 (medium)</source>
        <translation>4:2:2 (中)</translation>
    </message>
    <message>
        <source>4:4:4 (none)</source>
        <translation>4:4:4 (无)</translation>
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
        <translation>调色板</translation>
    </message>
    <message>
        <source>Edit alpha component</source>
        <translation>编辑 Alpha 分量</translation>
    </message>
    <message>
        <source>Load ...</source>
        <translation>加载 ...</translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation>保存 ...</translation>
    </message>
    <message>
        <source>Load Options</source>
        <translation>加载选项</translation>
    </message>
    <message>
        <source>Maintain indexes</source>
        <translation>保留索引</translation>
    </message>
    <message>
        <source>Nearest color matching</source>
        <translation>匹配最接近的颜色</translation>
    </message>
    <message>
        <source>Error diffusion dithering</source>
        <translation>错误扩散抖动</translation>
    </message>
    <message>
        <source>Unknown contents!</source>
        <translation>无法识别的内容!</translation>
    </message>
    <message>
        <source>Too much colors!</source>
        <translation>颜色太多!</translation>
    </message>
    <message>
        <source>Warning: numcolors doesn't match</source>
        <translation>警告: 颜色数目不符</translation>
    </message>
</context>
<context>
    <name>CPictrelApp</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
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
        <translation>%2 的透明掩码 %1</translation>
    </message>
    <message>
        <source>File with %1 images. Read all?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red Channel %1 from %2</source>
        <translation>%2 的红色通道 %1</translation>
    </message>
    <message>
        <source>Green Channel %1 from %2</source>
        <translation>%2 的绿色通道 %1</translation>
    </message>
    <message>
        <source>Blue Channel %1 from %2</source>
        <translation>%2 的蓝色通道 %1</translation>
    </message>
    <message>
        <source>Y Channel %1 from %2</source>
        <translation>%2 的 Y 通道 %1</translation>
    </message>
    <message>
        <source>U Channel %1 from %2</source>
        <translation>%2 的 U 通道 %1</translation>
    </message>
    <message>
        <source>V Channel %1 from %2</source>
        <translation>%2 的 V 通道 %1</translation>
    </message>
    <message>
        <source>Hue Channel %1 from %2</source>
        <translation>%2 的色相通道 %1</translation>
    </message>
    <message>
        <source>Saturation Channel %1 from %2</source>
        <translation>%2 的饱和度通道 %1</translation>
    </message>
    <message>
        <source>Lightness Channel %1 from %2</source>
        <translation>%2 的亮度通道 %1</translation>
    </message>
    <message>
        <source>C Channel %1 from %2</source>
        <translation>%2 的 C 通道 %1</translation>
    </message>
    <message>
        <source>M Channel %1 from %2</source>
        <translation>%2 的 M 通道 %1</translation>
    </message>
    <message>
        <source>K Channel %1 from %2</source>
        <translation>%2 的 K 通道 %1</translation>
    </message>
    <message>
        <source>I Channel %1 from %2</source>
        <translation>%2 的 I 通道 %1</translation>
    </message>
    <message>
        <source>Q Channel %1 from %2</source>
        <translation>%2 的 Q 通道 %1</translation>
    </message>
    <message>
        <source>X Channel %1 from %2</source>
        <translation>%2 的 X 通道 %1</translation>
    </message>
    <message>
        <source>Z Channel %1 from %2</source>
        <translation>%2 的 Z 通道 %1</translation>
    </message>
    <message>
        <source>Alpha Channel %1 from %2</source>
        <translation>%2 的 Alpha 通道 %1</translation>
    </message>
    <message>
        <source>%1 is still busy with a command; choose it when the command has finished.</source>
        <translation>%1 仍在执行命令,请在命令完成后再选择它。</translation>
    </message>
    <message>
        <source>NewImage%1</source>
        <translation>新图像%1</translation>
    </message>
    <message>
        <source>Not enough memory to count the colors.</source>
        <translation>内存不足,无法计算颜色数目。</translation>
    </message>
    <message>
        <source>The number of colors in the active image is: %1</source>
        <translation>图像的颜色数目为: %1</translation>
    </message>
    <message>
        <source>Not enough memory for the transformed image.</source>
        <translation>内存不足,无法生成变换后的图像。</translation>
    </message>
    <message>
        <source>FFT Phase %1</source>
        <translation>FFT 相位 %1</translation>
    </message>
    <message>
        <source>FFT Imag %1</source>
        <translation>FFT 虚部 %1</translation>
    </message>
    <message>
        <source>FFT Magnitude %1</source>
        <translation>FFT 幅度 %1</translation>
    </message>
    <message>
        <source>FFT Real %1</source>
        <translation>FFT 实部 %1</translation>
    </message>
    <message>
        <source>New canvas size must be greater than the original</source>
        <translation>新的画布大小必须大于原始大小</translation>
    </message>
    <message>
        <source>Jpeg compr. %1, q = %2, size = %3</source>
        <translation>Jpeg 压缩 %1, q = %2, 大小 = %3</translation>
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
        <translation>无法启动命令:没有可用的线程。</translation>
    </message>
</context>
<context>
    <name>CPlaceTextDlg</name>
    <message>
        <source>Place text to image</source>
        <translation>在图像上放置文字</translation>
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
        <translation>文字带背景</translation>
    </message>
    <message>
        <source>Color...</source>
        <translation>颜色...</translation>
    </message>
    <message>
        <source>Opacity:</source>
        <translation>不透明度:</translation>
    </message>
    <message>
        <source>Round radius:</source>
        <translation>圆角半径:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Alignment</source>
        <translation>对齐</translation>
    </message>
    <message>
        <source>centered</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>to left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>to right</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <source>Antialias</source>
        <translation>抗锯齿</translation>
    </message>
    <message>
        <source>The text is too long: at most %1 characters fit.</source>
        <translation>文字太长:最多只能容纳 %1 个字符。</translation>
    </message>
</context>
<context>
    <name>CRepairDlg</name>
    <message>
        <source>Repair</source>
        <translation>修复</translation>
    </message>
    <message>
        <source>Color Space</source>
        <translation>颜色空间</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>半径</translation>
    </message>
    <message>
        <source>Iterations</source>
        <translation>迭代次数</translation>
    </message>
</context>
<context>
    <name>CResampleDlg</name>
    <message>
        <source>Resample</source>
        <translation>图像大小调整</translation>
    </message>
    <message>
        <source>Size factor</source>
        <translation>放大倍数:</translation>
    </message>
    <message>
        <source>Pixel Width x Height</source>
        <translation>像素 宽 x 高</translation>
    </message>
    <message>
        <source>Maintain original aspect ratio</source>
        <translation>约束比例</translation>
    </message>
    <message>
        <source>Interpolation:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New size:</source>
        <translation>重定图像像素:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>任意角旋转</translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation>保持原始大小</translation>
    </message>
    <message>
        <source>Angle [degrees]</source>
        <translation>角度 [百分比]</translation>
    </message>
    <message>
        <source>Interpolation method</source>
        <translation>插补方法</translation>
    </message>
    <message>
        <source>Overflow method</source>
        <translation>溢出方法</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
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
        <translation>扭转设置</translation>
    </message>
    <message>
        <source>Pivot</source>
        <translation>中心点</translation>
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
        <translation>自动补差</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>阈值</translation>
    </message>
    <message>
        <source>Preserve colors less than the threshold</source>
        <translation>保留低于阈值的颜色</translation>
    </message>
    <message>
        <source>Level [0 ... 255]</source>
        <translation>阈值 [0 ... 255]</translation>
    </message>
    <message>
        <source>Mean lightness level = </source>
        <translation>平均亮度 = </translation>
    </message>
    <message>
        <source>Optimal threshold level = </source>
        <translation>最佳阈值 = </translation>
    </message>
    <message>
        <source>Optimal thresh. with mask = </source>
        <translation>掩码最佳阈值 = </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>分辨率 (dpi):</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>来源:</translation>
    </message>
    <message>
        <source>Select Source</source>
        <translation>选择来源</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The scanner sent no image.</source>
        <translation>扫描仪没有发送图像。</translation>
    </message>
    <message>
        <source>The scanner sent an empty image.</source>
        <translation>扫描仪发送的图像为空。</translation>
    </message>
    <message>
        <source>The scanner sent an incomplete image.</source>
        <translation>扫描仪发送的图像不完整。</translation>
    </message>
    <message>
        <source>The scanner's sample depth %1 is not supported.</source>
        <translation>不支持扫描仪的采样深度 %1。</translation>
    </message>
    <message>
        <source>The scanner cannot be opened.</source>
        <translation>无法打开扫描仪。</translation>
    </message>
    <message>
        <source>The scanned image is too large.</source>
        <translation>扫描的图像太大。</translation>
    </message>
    <message>
        <source>Scan from %1</source>
        <translation>从 %1 扫描</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Not enough memory for the scan.</source>
        <translation>内存不足，无法扫描。</translation>
    </message>
</context>
<context>
    <name>CWinApp</name>
    <message>
        <source>Not enough memory for this command.</source>
        <translation>内存不足，无法执行此命令。</translation>
    </message>
</context>
<context>
    <name>CommandWorker</name>
    <message>
        <source>Not enough memory for the undo step</source>
        <translation>内存不足,无法创建撤销步骤</translation>
    </message>
    <message>
        <source>Not enough memory for the operation</source>
        <translation>内存不足,无法执行此操作</translation>
    </message>
    <message>
        <source>The operation failed</source>
        <translation>操作失败</translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Context</source>
        <translation>快捷菜单</translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation>撤销(&amp;U)	Ctrl+Z</translation>
    </message>
    <message>
        <source>Redo	Ctrl+Y</source>
        <translation>重做	Ctrl+Y</translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation>复制(&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>左右翻转</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>上下翻转</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>向左旋转</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>向右旋转</translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation>自由旋转</translation>
    </message>
    <message>
        <source>Resample...</source>
        <translation>图像大小调整...</translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation>画布大小调整...</translation>
    </message>
    <message>
        <source>Skew...</source>
        <translation>扭曲...</translation>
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
        <translation>选项...</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>负片</translation>
    </message>
    <message>
        <source>Gray Scale</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Dither...</source>
        <translation>抖动</translation>
    </message>
    <message>
        <source>Threshold...</source>
        <translation>阈值...</translation>
    </message>
    <message>
        <source>Adaptive Threshold</source>
        <translation>自适应阈值</translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>调亮</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>调暗</translation>
    </message>
    <message>
        <source>More Contrast</source>
        <translation>增加对比度</translation>
    </message>
    <message>
        <source>Less Contrast</source>
        <translation>降低对比度</translation>
    </message>
    <message>
        <source>More Saturation (hsl)</source>
        <translation>增加饱和度 (hsl)</translation>
    </message>
    <message>
        <source>More Saturation (yuv)</source>
        <translation>增加饱和度 (yuv)</translation>
    </message>
    <message>
        <source>Less Saturation</source>
        <translation>降低饱和度</translation>
    </message>
    <message>
        <source>Decrease Bpp...</source>
        <translation>减少颜色深度...</translation>
    </message>
    <message>
        <source>Increase Bpp...</source>
        <translation>添加颜色深度...</translation>
    </message>
    <message>
        <source>Count Colors ...</source>
        <translation>计算颜色数目 ...</translation>
    </message>
</context>
<context>
    <name>DataExchange</name>
    <message>
        <source>Please enter an integer.</source>
        <translation>请输入整数。</translation>
    </message>
    <message>
        <source>Please enter a positive integer.</source>
        <translation>请输入正整数。</translation>
    </message>
    <message>
        <source>Please enter an integer between 0 and 255.</source>
        <translation>请输入 0 到 255 之间的整数。</translation>
    </message>
    <message>
        <source>Please enter a number.</source>
        <translation>请输入数字。</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>请输入 %1 到 %2 之间的整数。</translation>
    </message>
    <message>
        <source>Please enter a number between %1 and %2.</source>
        <translation>请输入 %1 到 %2 之间的数字。</translation>
    </message>
    <message>
        <source>Please enter no more than %1 characters.</source>
        <translation>请输入不超过 %1 个字符。</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>保存文件</translation>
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
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;New	Ctrl+N</source>
        <translation>新建(&amp;N)	Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>打开(&amp;O)...	Ctrl+O</translation>
    </message>
    <message>
        <source>Select Source...</source>
        <translation>选择来源...</translation>
    </message>
    <message>
        <source>Acquire...</source>
        <translation>获取图像...</translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation>打印设置(&amp;R)...</translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation>最近的文件</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Paste	Ctrl+V</source>
        <translation>粘贴(&amp;P)	Ctrl+V</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>查看(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>工具栏(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>状态栏(&amp;S)</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Save	Ctrl+S</source>
        <translation>保存(&amp;S)	Ctrl+S</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>另存为(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Print...	Ctrl+P</source>
        <translation>打印(&amp;P)...	Ctrl+P</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>打印预览(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation>撤销(&amp;U)	Ctrl+Z</translation>
    </message>
    <message>
        <source>Redo	Ctrl+Y</source>
        <translation>重做	Ctrl+Y</translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation>复制(&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Tracker</source>
        <translation>矩形选择</translation>
    </message>
    <message>
        <source>Flood Fill</source>
        <translation>填充</translation>
    </message>
    <message>
        <source>Str&amp;etch mode</source>
        <translation>拉伸模式(&amp;E)</translation>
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
        <translation>缩小	-</translation>
    </message>
    <message>
        <source>Normal Viewing (1:1)	/</source>
        <translation>原始大小 (1:1)	/</translation>
    </message>
    <message>
        <source>Previous Frame</source>
        <translation>上一帧</translation>
    </message>
    <message>
        <source>Next Frame</source>
        <translation>下一帧</translation>
    </message>
    <message>
        <source>Play Animation</source>
        <translation>播放动画</translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation>Pictrel(&amp;I)</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>左右翻转</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>上下翻转</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>向左旋转</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>向右旋转</translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation>自由旋转...</translation>
    </message>
    <message>
        <source>Resample...</source>
        <translation>图像大小调整...</translation>
    </message>
    <message>
        <source>Canvas Size...</source>
        <translation>画布大小调整...</translation>
    </message>
    <message>
        <source>Skew...</source>
        <translation>扭转...</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Remove Selection</source>
        <translation>取消选择</translation>
    </message>
    <message>
        <source>Opacity...</source>
        <translation>不透明度...</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>选项...</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>颜色(&amp;C)</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>负片</translation>
    </message>
    <message>
        <source>Gray Scale</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Dither...</source>
        <translation>抖动...</translation>
    </message>
    <message>
        <source>Threshold...</source>
        <translation>阈值...</translation>
    </message>
    <message>
        <source>Adaptive Threshold</source>
        <translation>自适应阈值</translation>
    </message>
    <message>
        <source>Lighten</source>
        <translation>调亮</translation>
    </message>
    <message>
        <source>Darken</source>
        <translation>调暗</translation>
    </message>
    <message>
        <source>More Contrast</source>
        <translation>增加对比度</translation>
    </message>
    <message>
        <source>Less Contrast</source>
        <translation>降低对比度</translation>
    </message>
    <message>
        <source>More Saturation (hsl)</source>
        <translation>增加饱和度 (hsl)</translation>
    </message>
    <message>
        <source>More Saturation (yuv)</source>
        <translation>增加饱和度 (yuv)</translation>
    </message>
    <message>
        <source>Less Saturation</source>
        <translation>降低饱和度</translation>
    </message>
    <message>
        <source>Decrease Bpp...</source>
        <translation>减少颜色深度...</translation>
    </message>
    <message>
        <source>Increase Bpp...</source>
        <translation>添加颜色深度...</translation>
    </message>
    <message>
        <source>Count Colors ...</source>
        <translation>计算颜色数目 ...</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>窗口(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>新建窗口(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>层叠(&amp;C)</translation>
    </message>
    <message>
        <source>Tile &amp;Horizontally</source>
        <translation>水平平铺(&amp;H)</translation>
    </message>
    <message>
        <source>Tile &amp;Vertically</source>
        <translation>垂直平铺(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Arrange Icons</source>
        <translation>排列图标(&amp;A)</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>全部关闭</translation>
    </message>
    <message>
        <source>Duplicate	Ctrl+D</source>
        <translation>复制图像	Ctrl+D</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>Create a new image window
New</source>
        <translation>新建图像窗口
新建</translation>
    </message>
    <message>
        <source>Open an image file
Open</source>
        <translation>打开图像文件
打开</translation>
    </message>
    <message>
        <source>Close the active image
Close</source>
        <translation>关闭当前图像
关闭</translation>
    </message>
    <message>
        <source>Save the active image
Save</source>
        <translation>保存当前图像
保存</translation>
    </message>
    <message>
        <source>Save the active image under a new name and type
Save As</source>
        <translation>以新的名称和类型保存当前图像
另存为</translation>
    </message>
    <message>
        <source>Print the active image
Print</source>
        <translation>打印当前图像
打印</translation>
    </message>
    <message>
        <source>Show the printed page
Print Preview</source>
        <translation>显示打印页面
打印预览</translation>
    </message>
    <message>
        <source>Choose the printer and the paper
Print Setup</source>
        <translation>选择打印机和纸张
打印设置</translation>
    </message>
    <message>
        <source>Open this image</source>
        <translation>打开此图像</translation>
    </message>
    <message>
        <source>Quit the program
Exit</source>
        <translation>退出程序
退出</translation>
    </message>
    <message>
        <source>Choose the scanner to acquire from
Select Source</source>
        <translation>选择要获取图像的扫描仪
选择来源</translation>
    </message>
    <message>
        <source>Acquire images from the scanner
Acquire</source>
        <translation>从扫描仪获取图像
获取</translation>
    </message>
    <message>
        <source>Undo the last change
Undo</source>
        <translation>撤销上一次更改
撤销</translation>
    </message>
    <message>
        <source>Redo the change undone last
Redo</source>
        <translation>重做上一次撤销的更改
重做</translation>
    </message>
    <message>
        <source>Copy the image or its selection to the clipboard
Copy</source>
        <translation>将图像或选区复制到剪贴板
复制</translation>
    </message>
    <message>
        <source>Open the clipboard's image as a new image
Paste</source>
        <translation>将剪贴板中的图像打开为新图像
粘贴</translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle Toolbar</source>
        <translation>显示或隐藏工具栏
工具栏</translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle Status Bar</source>
        <translation>显示或隐藏状态栏
状态栏</translation>
    </message>
    <message>
        <source>Use the whole screen for the images
Full Screen</source>
        <translation>用整个屏幕显示图像
全屏</translation>
    </message>
    <message>
        <source>Drag the image to scroll it
Move</source>
        <translation>拖动图像以滚动
移动</translation>
    </message>
    <message>
        <source>Left = Free Hand /  Left+Shift = Rect --&gt; Right = Rotate / Right+CTRL = Move
Select</source>
        <translation>左键 = 手绘 / 左键+Shift = 矩形 --&gt; 右键 = 旋转 / 右键+CTRL = 移动
选择</translation>
    </message>
    <message>
        <source>Left click zooms in, right click zooms out
Zoom</source>
        <translation>左键放大,右键缩小
缩放</translation>
    </message>
    <message>
        <source>Click to place the text box
Text</source>
        <translation>单击放置文本框
文字</translation>
    </message>
    <message>
        <source>Drag a rectangle selection
Tracker</source>
        <translation>拖动矩形选区
矩形选择</translation>
    </message>
    <message>
        <source>Click to fill an area
Flood Fill</source>
        <translation>单击填充区域
填充</translation>
    </message>
    <message>
        <source>Stretch the image over the window
Stretch</source>
        <translation>将图像拉伸到整个窗口
拉伸</translation>
    </message>
    <message>
        <source>Smooth the scaled image
Smooth</source>
        <translation>平滑缩放后的图像
平滑</translation>
    </message>
    <message>
        <source>Enlarge the view
Zoom In</source>
        <translation>放大视图
放大</translation>
    </message>
    <message>
        <source>Reduce the view
Zoom Out</source>
        <translation>缩小视图
缩小</translation>
    </message>
    <message>
        <source>Show the image at its pixel size
Normal Viewing</source>
        <translation>以像素大小显示图像
原始大小</translation>
    </message>
    <message>
        <source>Show the previous frame
Previous Frame</source>
        <translation>显示上一帧
上一帧</translation>
    </message>
    <message>
        <source>Show the next frame
Next Frame</source>
        <translation>显示下一帧
下一帧</translation>
    </message>
    <message>
        <source>Play the frames as an animation
Play Animation</source>
        <translation>以动画播放各帧
播放动画</translation>
    </message>
    <message>
        <source>Mirror the image left to right
Mirror</source>
        <translation>将图像左右翻转
左右翻转</translation>
    </message>
    <message>
        <source>Flip the image upside down
Flip</source>
        <translation>将图像上下翻转
上下翻转</translation>
    </message>
    <message>
        <source>Turn the image a quarter to the left
Rotate Left</source>
        <translation>将图像向左旋转 90 度
向左旋转</translation>
    </message>
    <message>
        <source>Turn the image a quarter to the right
Rotate Right</source>
        <translation>将图像向右旋转 90 度
向右旋转</translation>
    </message>
    <message>
        <source>Rotate the image by an angle
Rotate</source>
        <translation>按角度旋转图像
旋转</translation>
    </message>
    <message>
        <source>Change the image's size in pixels
Resample</source>
        <translation>更改图像的像素大小
重新采样</translation>
    </message>
    <message>
        <source>Enlarge the canvas around the image
Canvas Size</source>
        <translation>扩大图像周围的画布
画布大小</translation>
    </message>
    <message>
        <source>Slant the image
Skew</source>
        <translation>倾斜图像
倾斜</translation>
    </message>
    <message>
        <source>Cut the image to its selection
Crop</source>
        <translation>将图像裁剪为选区
裁剪</translation>
    </message>
    <message>
        <source>Remove the selection
Remove Selection</source>
        <translation>取消选区
取消选择</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>Codec settings and image information
Options</source>
        <translation>编码设置与图像信息
选项</translation>
    </message>
    <message>
        <source>Invert the colours
Negative</source>
        <translation>反转颜色
负片</translation>
    </message>
    <message>
        <source>Turn the image into shades of grey
Gray Scale</source>
        <translation>将图像转为灰度
灰度</translation>
    </message>
    <message>
        <source>Reduce the image to black and white with a dither
Dither</source>
        <translation>以抖动将图像转为黑白
抖动</translation>
    </message>
    <message>
        <source>Threshold
Threshold</source>
        <translation>阈值
阈值</translation>
    </message>
    <message>
        <source>Black and white with a local threshold
Adaptive Threshold</source>
        <translation>按局部阈值转为黑白
自适应阈值</translation>
    </message>
    <message>
        <source>Make the image lighter
Lighten</source>
        <translation>使图像变亮
调亮</translation>
    </message>
    <message>
        <source>Make the image darker
Darken</source>
        <translation>使图像变暗
调暗</translation>
    </message>
    <message>
        <source>Raise the contrast
More Contrast</source>
        <translation>提高对比度
增加对比度</translation>
    </message>
    <message>
        <source>Lower the contrast
Less Contrast</source>
        <translation>降低对比度
降低对比度</translation>
    </message>
    <message>
        <source>Stronger colours (HSL)
More Saturation (hsl)</source>
        <translation>颜色更鲜艳 (HSL)
增加饱和度 (hsl)</translation>
    </message>
    <message>
        <source>Stronger colours (YUV)
More Saturation (yuv)</source>
        <translation>颜色更鲜艳 (YUV)
增加饱和度 (yuv)</translation>
    </message>
    <message>
        <source>Paler colours
Less Saturation</source>
        <translation>颜色更淡
降低饱和度</translation>
    </message>
    <message>
        <source>Fewer bits per pixel
Decrease Bpp</source>
        <translation>减少每像素位数
降低颜色深度</translation>
    </message>
    <message>
        <source>More bits per pixel
Increase Bpp</source>
        <translation>增加每像素位数
提高颜色深度</translation>
    </message>
    <message>
        <source>Count the colours of the image
Count Colors</source>
        <translation>计算图像的颜色数目
计算颜色数目</translation>
    </message>
    <message>
        <source>Soften the image
Soften</source>
        <translation>柔化图像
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
        <translation>锐化图像
锐化</translation>
    </message>
    <message>
        <source>Blur the flat areas only
Selective Blur</source>
        <translation>只模糊平坦区域
选择性模糊</translation>
    </message>
    <message>
        <source>Sharpen with an unsharp mask
Unsharp Mask</source>
        <translation>用USM锐化
USM 锐化</translation>
    </message>
    <message>
        <source>Erode the image
Erode</source>
        <translation>腐蚀图像
腐蚀</translation>
    </message>
    <message>
        <source>Dilate the image
Dilate</source>
        <translation>膨胀图像
膨胀</translation>
    </message>
    <message>
        <source>Open another window on the active image
New Window</source>
        <translation>为当前图像打开另一个窗口
新建窗口</translation>
    </message>
    <message>
        <source>Arrange the windows overlapping
Cascade Windows</source>
        <translation>层叠排列窗口
层叠</translation>
    </message>
    <message>
        <source>Arrange the windows as rows
Tile Horizontally</source>
        <translation>将窗口排成行
水平平铺</translation>
    </message>
    <message>
        <source>Arrange the windows as columns
Tile Vertically</source>
        <translation>将窗口排成列
垂直平铺</translation>
    </message>
    <message>
        <source>Line up the minimised windows at the bottom
Arrange Icons</source>
        <translation>将最小化的窗口排在底部
排列图标</translation>
    </message>
    <message>
        <source>Close all</source>
        <translation>全部关闭</translation>
    </message>
    <message>
        <source>Open a copy of the active image
Duplicate</source>
        <translation>打开当前图像的副本
复制图像</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright
About</source>
        <translation>显示程序信息、版本号和版权
关于</translation>
    </message>
    <message>
        <source>Make Image from Resource
Image from Resource</source>
        <translation>从资源创建图像
从资源创建图像</translation>
    </message>
    <message>
        <source>Load JPEG Resource</source>
        <translation>加载 JPEG 资源</translation>
    </message>
    <message>
        <source>Load Icon Resource</source>
        <translation>加载图标资源</translation>
    </message>
    <message>
        <source>Load Gif Resource</source>
        <translation>加载 GIF 资源</translation>
    </message>
    <message>
        <source>Load Png Resource</source>
        <translation>加载 PNG 资源</translation>
    </message>
    <message>
        <source>Load Tif Resource</source>
        <translation>加载 TIF 资源</translation>
    </message>
    <message>
        <source>Creates a multi page TIF file </source>
        <translation>创建多页 TIF 文件</translation>
    </message>
    <message>
        <source>Pictrel Save Animated GIF</source>
        <translation>Pictrel 保存动画 GIF</translation>
    </message>
    <message>
        <source>Download from URL </source>
        <translation>从网址下载</translation>
    </message>
    <message>
        <source>CreateFromArray</source>
        <translation>从数组创建图像</translation>
    </message>
    <message>
        <source>Creates a multi page ICO file </source>
        <translation>创建多页 ICO 文件</translation>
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
        <translation>添加阴影...
添加阴影...</translation>
    </message>
    <message>
        <source>Set Transparency... (click on the image)</source>
        <translation>设置透明色... (单击图像)</translation>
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
        <translation>获取透明掩码
获取透明掩码</translation>
    </message>
    <message>
        <source>Remove Alpha Channel</source>
        <translation>移除 Alpha 通道</translation>
    </message>
    <message>
        <source>Invert Alpha Channel</source>
        <translation>反转 Alpha 通道</translation>
    </message>
    <message>
        <source>Toggle Alpha Palette </source>
        <translation>切换调色板的 Alpha</translation>
    </message>
    <message>
        <source>Strip Alpha</source>
        <translation>去除 Alpha</translation>
    </message>
    <message>
        <source>Create from lightness</source>
        <translation>由亮度创建 Alpha</translation>
    </message>
    <message>
        <source>Split RGB</source>
        <translation>分离 RGB 通道</translation>
    </message>
    <message>
        <source>Split YUV</source>
        <translation>分离 YUV 通道</translation>
    </message>
    <message>
        <source>Split HSL</source>
        <translation>分离 HSL 通道</translation>
    </message>
    <message>
        <source>Split to CMYK</source>
        <translation>分离为 CMYK 通道</translation>
    </message>
    <message>
        <source>Split YIQ</source>
        <translation>分离 YIQ 通道</translation>
    </message>
    <message>
        <source>Split XYZ</source>
        <translation>分离 XYZ 通道</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>分离 Alpha 通道</translation>
    </message>
    <message>
        <source>Combine</source>
        <translation>合并通道</translation>
    </message>
    <message>
        <source>Pseudo Colors
Pseudo Colors</source>
        <translation>伪彩色
伪彩色</translation>
    </message>
    <message>
        <source>Colorize...
Colorize...</source>
        <translation>着色...
着色...</translation>
    </message>
    <message>
        <source>Gamma
Gamma</source>
        <translation>Gamma 校正
Gamma 校正</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>修复...</translation>
    </message>
    <message>
        <source>Palette
Palette</source>
        <translation>调色板
调色板</translation>
    </message>
    <message>
        <source>FFT</source>
        <translation>FFT</translation>
    </message>
    <message>
        <source>Ellipse transform
Ellipse transform</source>
        <translation>椭圆变换
椭圆变换</translation>
    </message>
    <message>
        <source>custom filter</source>
        <translation>自定义滤镜</translation>
    </message>
    <message>
        <source>Mix</source>
        <translation>混合</translation>
    </message>
    <message>
        <source>DataExt</source>
        <translation>数据提取</translation>
    </message>
    <message>
        <source>JPEG compression ...</source>
        <translation>JPEG 压缩 ...</translation>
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
        <translation>截取窗口需要 X11 显示,但此会话没有。</translation>
    </message>
    <message>
        <source>The window is gone.</source>
        <translation>窗口已不存在。</translation>
    </message>
    <message>
        <source>The screen cannot be read.</source>
        <translation>无法读取屏幕。</translation>
    </message>
    <message>
        <source>The screen's pixel format (%1 bits) is not supported.</source>
        <translation>不支持屏幕的像素格式 (%1 位)。</translation>
    </message>
</context>
</TS>
